#!/usr/bin/env bash
# Normal hotkeys from the window, under real input on the test display:
# started with --normal on a table of Fn hotkeys only, the program lets the
# user switch the list to "Normal Hotkey" and add Ctrl+Alt+Right "Move Window
# To Right" with step 10 through the dialog; then the real keys, through the
# key source, move the main window right in whole steps, and at the end the
# table holds the new hotkey (read back with the native HotkeyTable).
# With SCREENSHOTS=DIR it leaves pictures of the dialog and the normal list.
#   normal_e2e.sh RELEASE_DIR NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; table_tool="$2"
source "$(dirname "$0")/e2e_lib.sh"
step=10

release_keys_and_clean_up() {
    xdotool keyup Right alt ctrl 2>/dev/null || true
    stop_program
    stop_key_source
    rm -rf "$program"
}
trap release_keys_and_clean_up EXIT

# The program's shown window that is not the main window: the dialog.
dialog_window() { shown_window_of_width 390; }
dialog_up() { dialog_window >/dev/null; }
dialog_gone() { ! dialog_up; }
program_ended_now() { program_ended; }

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$program/"
cat >"$program/keys.txt" <<'TABLE'
# HotkeyTable text, format 1
fn 95  Fn+1  Maximize Window  -  on
TABLE
"$table_tool" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the table text was refused"

start_key_source
start_program --normal
read -r x0 y0 < <(window_origin)

# The kind selector: open it, take its second entry.
click_at $((x0 + 420)) $((y0 + 50))
xdotool key Down Return
sleep 0.5
# The add picture, top of the six on the left.
click_at $((x0 + 24)) $((y0 + 96))
eventually dialog_up || fail "the add button did not open the dialog (is the normal list in front?)"
dialog=$(dialog_window)
read -r dx dy < <(origin_of "$dialog")

# The key itself, typed into the hotkey field.
click_at $((dx + 160)) $((dy + 46))
xdotool keydown ctrl alt Right
sleep 0.2
xdotool keyup Right alt ctrl
# The action list: first entry, then three down is "Move Window To Right".
click_at $((dx + 200)) $((dy + 74))
xdotool key Home Down Down Down Return
sleep 0.3
click_at $((dx + 240)) $((dy + 106))
xdotool key End shift+Home BackSpace
xdotool type --delay 50 "$step"
picture normal-dialog.png 390 170 "$dx" "$dy"
click_at $((dx + 156)) $((dy + 144))
eventually dialog_gone || fail "Apply did not close the dialog"
picture normal-list.png 500 358 "$x0" "$y0"

# The main window in front and near the left edge (its close picture must
# stay on the screen), then the new hotkey held down for a moment.
drag_from 250 20 $((40 - x0)) 0
sleep 2   # the key source looks for the program's slots about twice a second
left=$(settled 1)
hold_for 0.3 ctrl alt Right
after=$(settled 1)
moved=$((after - left))
[ "$moved" -gt "$step" ] && [ $((moved % step)) = 0 ] ||
    fail "the added Ctrl+Alt+Right moved the main window by $moved pixels, not by several steps of $step"
echo "Ctrl+Alt+Right added through the dialog moves the main window right by $moved pixels"

# The close picture ends the program, which writes the table.
read -r x0 y0 < <(window_origin)
click_at $((x0 + 483)) $((y0 + 15))
eventually program_ended_now || fail "the close picture did not end the program"
wait "$pid" 2>/dev/null || true
pid=""
text=$("$table_tool" export "$program/Hotkey.tbl") || fail "the table could not be read back"
grep -Eq '^normal 0 +Ctrl\+Alt\+Right +Move Window To Right +10 +on$' <<<"$text" ||
    fail "the table does not hold the new hotkey: $text"
grep -Eq '^fn 95 +Fn\+1 +Maximize Window' <<<"$text" || fail "the Fn hotkey went missing: $text"
echo "the table holds it after the end"
