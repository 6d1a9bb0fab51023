#!/usr/bin/env bash
# The main window's frame under real input on the test display: the title
# band drags the window and the area below it does not; the minimize picture
# hides every window of the program and a click on the tray icon brings the
# main window back; the close picture ends the program, which writes the
# table on its way out.
#   chrome_e2e.sh RELEASE_DIR
set -euo pipefail
release="$1"
source "$(dirname "$0")/e2e_lib.sh"

main_hidden() { ! viewable "$window"; }
nothing_of_ours_shown() { [ -z "$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null)" ]; }

click_at() {
    point_at "$1" "$2"
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

# The screen position of the program's tray icon: the middle of the orange
# bolt of its picture, looked for along the bottom edge of the screen.
tray_icon_position() {
    local width height
    read -r width height < <(xwininfo -root | awk '/^  Width/ { w = $2 } /^  Height/ { h = $2 } END { print w, h }')
    timeout 20 import -window root png:- | convert png:- -crop 400x40+$((width - 400))+$((height - 40)) +repage -depth 8 txt:- |
        sed -nE 's/^([0-9]+),([0-9]+):.*srgba?\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4 \5/p' |
        awk -v left=$((width - 400)) -v top=$((height - 40)) '
            $3 > 200 && $4 >= 100 && $4 <= 200 && $5 < 80 { n++; sx += $1; sy += $2 }
            END { if (!n) exit 1; printf "%d %d\n", left + sx / n, top + sy / n }'
}

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$program/"
# No normal hotkey; Fn slot 95: key "1", "Maximize Window", enabled.
{
    head -c 16 /dev/zero
    printf '\x01\x02\x0e\0\0\0\0\0\x01\0\0\0\0\0\0\0'
    head -c 64 /dev/zero
} >"$program/Hotkey.tbl"
cp "$program/Hotkey.tbl" "$program/expected.tbl"

start_program
rm -f "$program/Hotkey.tbl"

read -r x0 y0 < <(window_origin)
drag_from 100 20 50 40
read -r x1 y1 < <(window_origin)
[ "$x1 $y1" = "$((x0 + 50)) $((y0 + 40))" ] || fail "a drag on the title band moved the window from $x0,$y0 to $x1,$y1"
echo "the title band drags the window"

drag_from 20 60 50 40
read -r x2 y2 < <(window_origin)
[ "$x2 $y2" = "$x1 $y1" ] || fail "a drag below the title band moved the window from $x1,$y1 to $x2,$y2"
echo "below the band nothing drags"

click_at $((x2 + 467)) $((y2 + 15))
eventually main_hidden || fail "the minimize picture left the main window shown"
eventually nothing_of_ours_shown || fail "a window of the program is still shown after minimize"
echo "minimize hides the program's windows"

tray=$(eventually tray_icon_position) || fail "no tray icon of the program found"
read -r tx ty <<<"$tray"
click_at "$tx" "$ty"
eventually main_shown || fail "a click on the tray icon at $tx,$ty did not bring the main window back"
echo "the tray icon brings the main window back"

# Onto minimize, then straight to close in one move, which minimize takes
# as it lets the mouse go: the press on close comes with no move of its own.
read -r x3 y3 < <(window_origin)
point_at $((x3 + 467)) $((y3 + 15))
xdotool mousemove $((x3 + 483)) $((y3 + 15))
sleep 0.3
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
eventually program_ended || fail "the close picture did not end the program"
wait "$pid" || true
pid=""
[ -f "$program/Hotkey.tbl" ] || fail "the table was not written at the end"
# The header carries the window of this run; the slots must be as loaded.
cmp -s <(tail -c +17 "$program/Hotkey.tbl") <(tail -c +17 "$program/expected.tbl") ||
    fail "the table written at the end differs from the one loaded"
echo "close ends the program and writes the table"
