#!/usr/bin/env bash
# The tray icon's menu under real input on the test display, with the
# program started with --normal and its key source running:
# - a right click on the icon in the virtual desktop's tray opens the menu;
# - "Start with Windows" writes the Run value (path in quotes, the switches)
#   and a second choice removes it, read back with `wine reg query`;
# - "Pause hotkeys" lets the real Ctrl+Alt+Right through the key source
#   without moving the window, and a second choice brings the hotkey back;
# - after Cancel in the Add dialog the real key moves the main window: it is
#   the active window again;
# - a second program holding Ctrl+Alt+R as its hotkey makes Apply of that
#   hotkey in the dialog warn, and a real Return on the warning goes on with
#   the commit.
# With SCREENSHOTS=DIR it leaves pictures of the open menu, the hotkey field
# after a typed Ctrl+Alt+Right, and the warning.
#   tray_e2e.sh RELEASE_DIR HOLD_HOTKEY_EXE NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; holder_exe="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; table_tool="$3"
source "$(dirname "$0")/e2e_lib.sh"
step=10
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
holder_pid=""

clean_up_all() {
    xdotool keyup Right r alt ctrl 2>/dev/null || true
    stop_program
    stop_key_source
    if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null || true; wait "$holder_pid" 2>/dev/null || true; fi
    wine reg delete "$run_key" /v Hotkey /f >/dev/null 2>&1 || true
    rm -rf "$program"
}
trap clean_up_all EXIT

# The menu is the only shown window that is neither the dialog (390) nor the
# warning (299).
dialog_up() { shown_window_of_width 390 >/dev/null; }
dialog_gone() { ! dialog_up; }
warning_up() { shown_window_of_width 299 >/dev/null; }
warning_gone() { ! warning_up; }

run_value() { wine reg query "$run_key" /v Hotkey 2>/dev/null | tr -d '\r' | sed -n 's/^ *Hotkey *REG_SZ *//p'; }
run_value_gone() { [ -z "$(run_value)" ]; }

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$program/"
cat >"$program/keys.txt" <<'TABLE'
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+Right  Move Window To Right  10  on
normal 1  Ctrl+Alt+R      Maximize Window       -   off
fn 95     Fn+1            Maximize Window       -   on
TABLE
"$table_tool" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the table text was refused"
wine reg delete "$run_key" /v Hotkey /f >/dev/null 2>&1 || true

start_key_source
start_program --normal
sleep 2   # the key source looks for the program's slots about twice a second

# ---------------------------------------------------------------- the menu
open_tray_menu
# The window and the open menu beside the tray, down to the screen's corner.
read -r x0 y0 < <(window_origin)
picture tray-menu.png $((screen_w - x0 + 10)) $((screen_h - y0 + 10)) $((x0 - 10)) $((y0 - 10))
xdotool key Escape
sleep 0.3

# ---------------------------------------------------------------- start with Windows
open_tray_menu
choose_item 2
eventually test -n "$(run_value)" || fail "Start with Windows wrote no Run value"
value=$(run_value)
expected_path=$(winepath -w "$program/Hotkey.exe" 2>/dev/null)
[ "$value" = "\"$expected_path\" --normal" ] || fail "the Run value is '$value', not '\"$expected_path\" --normal'"
echo "Start with Windows wrote: $value"
open_tray_menu
choose_item 2
eventually run_value_gone || fail "a second Start with Windows left the Run value"
echo "a second choice removed it"

# ---------------------------------------------------------------- pause
# The main window in front, near the left edge; its own hotkey moves it.
read -r x0 y0 < <(window_origin)
drag_from 250 20 $((40 - x0)) 0
moved_by_hotkey() {
    local left after
    left=$(settled 1)
    hold_for 0.3 ctrl alt Right
    after=$(settled 1)
    echo $((after - left))
}
moved=$(moved_by_hotkey)
[ "$moved" -ge "$step" ] || fail "before the pause Ctrl+Alt+Right moved the window by $moved pixels"
open_tray_menu
choose_item 3
sleep 2
moved=$(moved_by_hotkey)
[ "$moved" = 0 ] || fail "while paused Ctrl+Alt+Right still moved the window by $moved pixels"
echo "paused: Ctrl+Alt+Right moves nothing"
open_tray_menu
choose_item 3
sleep 2
click_at $((x0 + 300)) $((y0 + 45))   # the main window in front again
moved=$(moved_by_hotkey)
[ "$moved" -ge "$step" ] || fail "after the pause Ctrl+Alt+Right moved the window by only $moved pixels"
echo "unpaused: Ctrl+Alt+Right moves the window by $moved pixels again"

# ---------------------------------------------------------------- after Cancel
read -r x0 y0 < <(window_origin)
click_at $((x0 + 420)) $((y0 + 50))   # the kind selector: the normal list
xdotool key Down Return
sleep 0.5
click_at $((x0 + 24)) $((y0 + 96))    # the add picture
eventually dialog_up || fail "the add picture opened no dialog"
read -r dx dy < <(origin_of "$(shown_window_of_width 390)")
# The hotkey field has the focus and takes the real keys of a hotkey that is on.
xdotool keydown ctrl alt; sleep 0.1; xdotool key Right; sleep 0.1; xdotool keyup alt ctrl
picture hotkey-field.png 390 170 "$dx" "$dy"
click_at $((dx + 244)) $((dy + 144))  # Cancel
eventually dialog_gone || fail "Cancel did not close the dialog"
moved=$(moved_by_hotkey)
[ "$moved" -ge "$step" ] || fail "after Cancel Ctrl+Alt+Right did not move the main window ($moved pixels)"
echo "after Cancel the hotkey moves the main window by $moved pixels"

# ---------------------------------------------------------------- a key another program holds
(cd "$program" && exec wine "$holder_exe" </dev/null >/dev/null 2>&1) &
holder_pid=$!
sleep 2
kill -0 "$holder_pid" 2>/dev/null || fail "the program holding Ctrl+Alt+R did not start (or could not take the key)"
read -r x0 y0 < <(window_origin)
drag_from 250 20 $((40 - x0)) 0       # back onto the screen after the moves
# Another program's hotkey cannot be typed into the field (the system hands
# it to that program): the row that holds it is edited instead.
read -r x0 y0 < <(window_origin)
click_at $((x0 + 150)) $((y0 + 92))   # the first row of the normal list
xdotool key Down Return               # the second row, Ctrl+Alt+R, edited
eventually dialog_up || fail "Enter on the Ctrl+Alt+R row opened no dialog"
read -r dx dy < <(origin_of "$(shown_window_of_width 390)")
click_at $((dx + 156)) $((dy + 144))  # Apply
eventually warning_up || fail "Apply with Ctrl+Alt+R held by another program gave no warning"
warning=$(shown_window_of_width 299)
read -r wx wy < <(origin_of "$warning")
picture hotkey-taken-warning.png 299 "$(height_of "$warning")" "$wx" "$wy"
xdotool key Return
eventually warning_gone || fail "the warning did not take a real Return"
eventually dialog_gone || fail "the commit did not go on after the warning"
echo "Ctrl+Alt+R held by another program: warned, and applied after OK"

# The close picture ends the program, which writes the table.
read -r x0 y0 < <(window_origin)
click_at $((x0 + 483)) $((y0 + 15))
eventually program_ended || fail "the close picture did not end the program"
wait "$pid" 2>/dev/null || true
pid=""
text=$("$table_tool" export "$program/Hotkey.tbl") || fail "the table could not be read back"
grep -Eq '^normal 1 +Ctrl\+Alt\+R ' <<<"$text" || fail "the table does not hold Ctrl+Alt+R: $text"
echo "the table holds it after the end"
