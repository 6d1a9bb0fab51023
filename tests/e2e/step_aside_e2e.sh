#!/usr/bin/env bash
# Hotkeys step aside, under real keys from the X keyboard: a borderless
# window covering the screen (as a game is) gets Ctrl+Alt+Left, a ticked
# hotkey, and is not moved; once it has left the front, the hotkey works on
# the next press.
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
