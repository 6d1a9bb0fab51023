#!/usr/bin/env bash
# Real keys from the X server, through the key source, act on a window of
# another process (a small program of ours): a held Ctrl+Alt+Left moves it
# left step by step until the key comes up, Ctrl+Alt+Up maximizes it and
# Ctrl+Alt+Down gives it its normal size and place back. The table is
# written from text with the native HotkeyTable.
#   other_window_e2e.sh RELEASE_DIR OTHER_WINDOW_EXE NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; other_exe="$2"; table_tool="$3"
source "$(dirname "$0")/e2e_lib.sh"
step=4

other_pid=""
release_keys_and_clean_up() {
    xdotool keyup Left Up Down alt ctrl 2>/dev/null || true
    if [ -n "$other_pid" ]; then
        kill "$other_pid" 2>/dev/null || true
        wait "$other_pid" 2>/dev/null || true
    fi
    stop_program
    stop_key_source
    rm -rf "$program"
}
trap release_keys_and_clean_up EXIT

other_window() { xdotool search --all --pid "$other_pid" --name '^Other Window$' 2>/dev/null | head -n 1; }
other_up() { [ -n "$(other_window)" ] && viewable "$(other_window)"; }
window_width() { xwininfo -id "$window" | awk '/^  Width/ { print $2 }'; }
maximized() { [ "$(window_width)" -ge 1200 ]; }
width_is() { [ "$(window_width)" = "$1" ]; }

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$other_exe" "$program/"
cat >"$program/keys.txt" <<'TABLE'
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+Left  Move Window To Left  4  on
normal 1  Ctrl+Alt+Up    Maximize Window      -  on
normal 2  Ctrl+Alt+Down  Show Normal Size     -  on
TABLE
"$table_tool" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the table text was refused"

start_key_source
start_program
(cd "$program" && exec wine ./"$(basename "$other_exe")" </dev/null >/dev/null 2>&1) &
other_pid=$!
eventually other_up || fail "the other program's window did not come up"
window=$(other_window)
# A click in its middle puts it in front.
read -r x0 y0 < <(window_origin)
point_at $((x0 + 200)) $((y0 + 150))
xdotool click 1
sleep 2   # the key source looks for the program's slots about twice a second

left=$(settled 1)
width=$(window_width)
hold ctrl alt Left
after=$(settled 1)
moved=$((left - after))
[ "$moved" -gt "$step" ] && [ $((moved % step)) = 0 ] ||
    fail "a held Ctrl+Alt+Left moved the other window by $moved pixels, not by several steps of $step"
sleep 1
[ "$(settled 1)" = "$after" ] || fail "the other window went on moving after Ctrl+Alt+Left came up"
echo "a held Ctrl+Alt+Left moves the other program's window left by $moved pixels and stops"

xdotool key ctrl+alt+Up
eventually maximized || fail "Ctrl+Alt+Up did not maximize the other window (width $(window_width))"
xdotool key ctrl+alt+Down
eventually width_is "$width" || fail "Ctrl+Alt+Down left the other window $(window_width) wide, not $width"
[ "$(settled 1)" = "$after" ] || fail "Ctrl+Alt+Down put the other window elsewhere than it was"
echo "Ctrl+Alt+Up maximizes it and Ctrl+Alt+Down gives it its normal size back"
