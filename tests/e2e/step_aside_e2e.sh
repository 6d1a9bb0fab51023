#!/usr/bin/env bash
# Hotkeys step aside, under real keys from the X keyboard: a borderless
# window covering the screen (as a game is) gets Ctrl+Alt+Left, a ticked
# hotkey, and is not moved; once it has left the front, the hotkey works on
# the next press. So does a window of a program named in Hotkey.ini. The
# tray menu's "Keys to NAME" and "Keys to full-screen programs", chosen with
# real clicks, change the file and what happens at once.
#   step_aside_e2e.sh RELEASE_DIR OTHER_WINDOW_EXE NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; other_exe="$2"; table_tool="$3"
source "$(dirname "$0")/e2e_lib.sh"
step=4

other_pid=""
end_other_window() {
    [ -n "$other_pid" ] || return 0
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
    other_pid=""
}
release_keys_and_clean_up() {
    xdotool keyup Left alt ctrl 2>/dev/null || true
    end_other_window
    stop_program
    rm -rf "$program"
}
trap release_keys_and_clean_up EXIT

other_window() { xdotool search --all --pid "$other_pid" --name '^Other Window$' 2>/dev/null | head -n 1; }
other_up() { [ -n "$(other_window)" ] && viewable "$(other_window)"; }
keys_typed() { [ -f "$program/keys.log" ] && tr -d '\r' <"$program/keys.log" | tr '\n' ' ' || true; }
left_arrow_typed() { case " $(keys_typed) " in *" 25 "*) return 0 ;; *) return 1 ;; esac; }
# Starts the other program with its arguments and clicks it to the front.
start_other_window() {
    (cd "$program" && exec wine ./"$(basename "$other_exe")" "$@" </dev/null >/dev/null 2>&1) &
    other_pid=$!
    eventually other_up || fail "the other program's window did not come up"
    local x y
    read -r x y < <(origin_of "$(other_window)")
    click_at $((x + 200)) $((y + 150))
    sleep 1
}
main_moved_by_hotkey() {
    local x y left after
    read -r x y < <(window_origin)
    click_at $((x + 250)) $((y + 20))   # the title band: the main window in front
    sleep 0.5
    left=$(settled 1)
    hold_for 0.3 ctrl alt Left
    after=$(settled 1)
    [ $((left - after)) -ge "$step" ]
}

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$other_exe" "$program/"
cat >"$program/keys.txt" <<'TABLE'
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+Left  Move Window To Left  4  on
TABLE
"$table_tool" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the table text was refused"
printf '; the user'"'"'s own note\r\n[PassThrough]\r\nProgram=Other_Window.exe\r\n' >"$program/Hotkey.ini"
ini() { tr -d '\r' <"$program/Hotkey.ini"; }
# Holds Ctrl+Alt+Left on the other window: 0 when it moved.
other_moved_by_hotkey() {
    local x0 y0 x1 y1
    : >"$program/keys.log"
    read -r x0 y0 < <(origin_of "$(other_window)")
    hold_for 0.5 ctrl alt Left
    sleep 0.5
    read -r x1 y1 < <(origin_of "$(other_window)")
    [ "$x1 $y1" != "$x0 $y0" ]
}

start_program
sleep 2   # the key source attaches and registers
main_moved_by_hotkey || fail "Ctrl+Alt+Left did not move the main window to begin with"

# ---------------------------------------------------------------- a full-screen program
start_other_window --full-screen "$(winepath -w "$program/keys.log")"
read -r x0 y0 < <(origin_of "$(other_window)")
hold_for 0.5 ctrl alt Left
eventually left_arrow_typed || fail "the full-screen window did not get Ctrl+Alt+Left (keys: $(keys_typed))"
sleep 0.5
read -r x1 y1 < <(origin_of "$(other_window)")
[ "$x1 $y1" = "$x0 $y0" ] || fail "the full-screen window was moved from $x0,$y0 to $x1,$y1"
echo "a full-screen window gets Ctrl+Alt+Left and stays where it is"

end_other_window
main_moved_by_hotkey || fail "once the full-screen window had gone, Ctrl+Alt+Left did not move the main window"
echo "after it has left the front, the hotkey works on the next press"

# ---------------------------------------------------------------- a program named in Hotkey.ini
start_other_window "$(winepath -w "$program/keys.log")"
other_moved_by_hotkey && fail "the window of a program named in Hotkey.ini was moved by Ctrl+Alt+Left"
left_arrow_typed || fail "the named program's window did not get Ctrl+Alt+Left (keys: $(keys_typed))"
echo "a window of other_window.exe, named in Hotkey.ini, gets Ctrl+Alt+Left and stays where it is"

# ---------------------------------------------------------------- the tray menu's items
open_tray_menu
click_item 7   # Keys to other_window.exe, the program last in front: listed, so taken off
ini | grep -qi '^Program=other_window.exe' && fail "Keys to other_window.exe left it in Hotkey.ini: $(ini)"
ini | grep -q "^; the user's own note" || fail "Hotkey.ini lost a line of its own: $(ini)"
front_other() {
    local x y
    read -r x y < <(origin_of "$(other_window)")
    click_at $((x + 200)) $((y + 150))
    sleep 1
}
front_other
other_moved_by_hotkey || fail "taken off the list, other_window.exe's window was not moved by Ctrl+Alt+Left"
echo "\"Keys to other_window.exe\" took it off the list: the hotkey moves its window at once"
end_other_window
main_moved_by_hotkey || fail "Ctrl+Alt+Left did not move the main window after the other program's"

open_tray_menu
click_item 6   # Keys to full-screen programs: on, so turned off
ini | grep -q '^FullScreen=off' || fail "Keys to full-screen programs wrote no FullScreen=off: $(ini)"
start_other_window --full-screen "$(winepath -w "$program/keys.log")"
other_moved_by_hotkey || fail "with full-screen programs turned off, the full-screen window was not moved"
echo "\"Keys to full-screen programs\" turned off: the hotkey moves a full-screen window at once"
