#!/usr/bin/env bash
# A new user's first day, under real input on the test display: the release
# zip unpacked into a Cyrillic folder and Hotkey.exe double-clicked in the
# system's file browser, with no switches and no Hotkey.ini:
# - the first start says which key plays Fn; the empty list says what to do;
# - "+", an action, Apply, then Apps+1 fires the new Fn hotkey;
# - "Normal hotkeys" from the tray menu: a normal hotkey added and fired;
# - Right Ctrl chosen as the Fn key works at once, and both choices survive
#   a restart (kept in Hotkey.ini);
# - Ctrl+Alt+Right held for 3 s on the main window leaves its title band on
#   the screen;
# - with the add dialog open, a click on another program and then on the
#   tray icon brings the dialog forward, and Escape in its hotkey field
#   closes it, storing nothing;
# - a Run value left by a copy in another folder is pointed here by "Start
#   with Windows".
# With SCREENSHOTS=DIR it leaves pictures of the first start's notice, the
# empty list with a button's tip, the main window with its first hotkey, and
# the tray menu's Fn key choices.
#   first_day_e2e.sh RELEASE_DIR PACKAGE_README_TEMPLATE
set -euo pipefail
release="$1"; readme_template="$2"
source "$(dirname "$0")/e2e_lib.sh"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
folder="$program/Инструменты"
browser_pid=""

clean_up_all() {
    xdotool keyup Menu Control_R Right 1 alt ctrl 2>/dev/null || true
    if [ -n "$browser_pid" ]; then kill "$browser_pid" 2>/dev/null || true; wait "$browser_pid" 2>/dev/null || true; fi
    stop_program
    (cd "$folder" 2>/dev/null && wine ./HotkeyKeys.exe --stop </dev/null >/dev/null 2>&1) || true
    wine reg delete "$run_key" /v Hotkey /f >/dev/null 2>&1 || true
    rm -rf "$program"
}
trap clean_up_all EXIT

# Started by the file browser, the program is no child of ours: it is found
# by its window, and its Wine process by the window's.
any_main_window() { xdotool search --all --name '^HotkeyForm$' 2>/dev/null | head -n 1; }
main_up() { [ -n "$(any_main_window)" ] && viewable "$(any_main_window)"; }
dialog_up() { shown_window_of_width 390 >/dev/null; }
dialog_gone() { ! dialog_up; }
# The warning is 299 pixels wide (and taller for a long message).
warning_up() { shown_window_of_width 299 >/dev/null; }
warning_gone() { ! warning_up; }
settled_left() { settled 1; }
# Presses KEY while MODIFIER is held, as a person does.
chord() {
    xdotool keydown "$1"; sleep 0.15
    xdotool key "$2"; sleep 0.15
    xdotool keyup "$1"; sleep 0.3
}
moved_by() {
    local left after
    left=$(settled_left)
    chord "$1" "$2"
    after=$(settled_left)
    echo $((after - left))
}
# Right Ctrl+1 until the window moves: the key source may still be starting
# on a loaded machine. 0 when it fired within ten tries.
right_ctrl_fires() {
    local i
    for i in $(seq 1 10); do
        [ "$(moved_by Control_R 1)" -ge 10 ] && return 0
        main_in_front
        sleep 0.5
    done
    return 1
}
# The main window in front: a click on its title band.
main_in_front() {
    local x y
    read -r x y < <(window_origin)
    click_at $((x + 150)) $((y + 20))
}
ini_text() { tr -d '\r' <"$folder/Hotkey.ini" 2>/dev/null || true; }
run_value() { wine reg query "$run_key" /v Hotkey 2>/dev/null | tr -d '\r' | sed -n 's/^ *Hotkey *REG_SZ *//p'; }

# ---------------------------------------------------------------- the release zip in a Cyrillic folder
package_dir="$program/package"
cmake -DVERSION=0.0.0 -DRELEASE_DIR="$release" -DOUTPUT_DIR="$package_dir" -DREADME="$readme_template" \
    -P "$(dirname "$0")/../../cmake/Package.cmake" >/dev/null || fail "the release zip could not be made"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$package_dir/Hotkey-0.0.0-win64.zip") || fail "the release zip could not be unpacked"
[ -f "$folder/Hotkey.exe" ] && [ -f "$folder/HotkeyKeys.exe" ] || fail "the zip lacks a program"
wine reg delete "$run_key" /v Hotkey /f >/dev/null 2>&1 || true

# ---------------------------------------------------------------- a double click in the file browser
[ -z "$(any_main_window)" ] || { echo "SKIP: another Hotkey.exe runs in $WINEPREFIX"; exit $skipped; }
(exec wine explorer "$(winepath -w "$folder")" </dev/null >/dev/null 2>&1) &
browser_pid=$!
browser_up() { xdotool search --all --onlyvisible --name '^Инструменты$' >/dev/null 2>&1; }
eventually browser_up || fail "the file browser did not show the folder"
browser=$(xdotool search --all --onlyvisible --name '^Инструменты$' | head -n 1)
sleep 1
read -r bx by < <(origin_of "$browser")
# Hotkey.exe is the first file of the folder, in the first row of the list.
point_at $((bx + 190)) $((by + 108))
xdotool click --repeat 2 --delay 80 1
eventually main_up || fail "a double click on Hotkey.exe did not start it"
window=$(any_main_window)
pid=$(xdotool getwindowpid "$window")
echo "Hotkey.exe started by a double click in $folder"

# ---------------------------------------------------------------- the first start
eventually warning_up || fail "the first start said nothing"
notice=$(shown_window_of_width 299)
read -r wx wy < <(origin_of "$notice")
picture first-start.png 299 "$(height_of "$notice")" "$wx" "$wy"
xdotool key Return
# Under Wine the notice now and then comes up without the keyboard (the
# foreground stays elsewhere); a user whose Return went nowhere clicks it.
if ! eventually_within 3 warning_gone; then
    echo "(the notice did not have the keyboard: clicked it, Return again)"
    click_at $((wx + 150)) $((wy + 12))
    xdotool key Return
fi
eventually warning_gone || fail "the first start's notice did not take a real Return"
echo "the first start told which key plays Fn"
[ -f "$folder/Hotkey.ini" ] && fail "Hotkey.ini was written before any choice"
sleep 2   # the key source starts and attaches

# The empty list, and the tip of the add button under the pointer.
read -r x0 y0 < <(window_origin)
point_at $((x0 + 24)) $((y0 + 96))
sleep 1.5
picture empty-list.png 520 380 $((x0 - 10)) $((y0 - 10))

# ---------------------------------------------------------------- "+", Apply, Apps+1
click_at $((x0 + 24)) $((y0 + 96))
eventually dialog_up || fail "+ opened no dialog"
read -r dx dy < <(origin_of "$(shown_window_of_width 390)")
# The action list has the focus: Move Window To Right (the fourth item), step 10.
xdotool key Home Down Down Down; sleep 0.2
xdotool key Tab; sleep 0.2
xdotool type 10; sleep 0.2
click_at $((dx + 156)) $((dy + 144))  # Apply
eventually dialog_gone || fail "Apply did not close the dialog"
main_in_front
read -r x0 y0 < <(window_origin)
picture main-window.png 500 358 "$x0" "$y0"
moved=$(moved_by Menu 1)
[ "$moved" -ge 10 ] || fail "Apps+1 did not fire the new Fn hotkey (moved $moved)"
echo "out of the box Apps+1 fires Fn+1: the window moved by $moved pixels"

# ---------------------------------------------------------------- Normal hotkeys from the tray menu
open_tray_menu
to_item 4; xdotool key Right; sleep 0.3   # the Fn key choices
xdotool mousemove 5 $((screen_h / 2)); sleep 0.5   # the icon's own tip goes
read -r x0 y0 < <(window_origin)
picture fn-key-menu.png $((screen_w - x0 + 10)) $((screen_h - y0 + 10)) $((x0 - 10)) $((y0 - 10))
xdotool key Escape Escape; sleep 0.3
open_tray_menu
to_item 5; xdotool key Return; sleep 0.5
grep -q '^NormalHotkeys=on$' <<<"$(ini_text)" || fail "Normal hotkeys was not kept: $(ini_text)"
read -r x0 y0 < <(window_origin)
click_at $((x0 + 24)) $((y0 + 96))    # "+" on the normal list, now in front
eventually dialog_up || fail "+ on the normal list opened no dialog"
read -r dx dy < <(origin_of "$(shown_window_of_width 390)")
xdotool keydown ctrl alt; sleep 0.1; xdotool key Right; sleep 0.1; xdotool keyup alt ctrl; sleep 0.2
xdotool key Tab; sleep 0.2
xdotool key Home Down Down Down; sleep 0.2
xdotool key Tab; sleep 0.2
xdotool type 10; sleep 0.2
click_at $((dx + 156)) $((dy + 144))  # Apply
eventually dialog_gone || fail "Apply of the normal hotkey did not close the dialog"
main_in_front
left=$(settled_left)
hold_for 0.3 ctrl alt Right
[ $(( $(settled_left) - left )) -ge 10 ] || fail "the new normal hotkey Ctrl+Alt+Right did not fire"
echo "a normal hotkey added from the tray menu's view fires"

# ---------------------------------------------------------------- held 3 s: the title band stays
read -r x0 y0 < <(window_origin)
drag_from 150 20 $((1000 - x0)) 0     # near the right edge: the bound comes within the first second
main_in_front
hold_for 3 ctrl alt Right
read -r x0 y0 < <(window_origin)
[ "$x0" -le $((screen_w - 40)) ] || fail "held Ctrl+Alt+Right pushed the title band off the screen (x $x0)"
eventually main_shown || fail "the main window is gone"
echo "held 3 s, the window stops with its left edge at $x0 on a $screen_w-pixel screen"
drag_from 150 20 $((200 - x0)) 0      # back, by its band

# ---------------------------------------------------------------- Right Ctrl: at once, and after a restart
open_tray_menu
to_item 4; xdotool key Right; sleep 0.3; xdotool key Down Return; sleep 0.5
grep -q '^FnKey=rctrl$' <<<"$(ini_text)" || fail "the Fn key choice was not kept: $(ini_text)"
main_in_front
sleep 2   # the key source is started anew with the new key
right_ctrl_fires || fail "Right Ctrl+1 did not fire Fn+1 once the key source had its new key"
echo "Right Ctrl plays Fn at once"
read -r x0 y0 < <(window_origin)
click_at $((x0 + 483)) $((y0 + 15))   # close
eventually program_ended || fail "the close picture did not end the program"
pid=""
(cd "$folder" && exec wine ./Hotkey.exe </dev/null >/dev/null 2>&1) &
pid=$!
eventually main_up || fail "the program did not start again"
window=$(any_main_window)
sleep 1
warning_up && fail "a second start told something: it is no first start"
sleep 2
main_in_front
right_ctrl_fires || fail "after a restart Right Ctrl+1 did not fire Fn+1"
grep -q '^NormalHotkeys=on$' <<<"$(ini_text)" || fail "Normal hotkeys was lost: $(ini_text)"
echo "the choices survive a restart"

# ---------------------------------------------------------------- the hidden dialog, and Escape
read -r x0 y0 < <(window_origin)
click_at $((x0 + 420)) $((y0 + 50))   # the kind selector: the normal list
xdotool key Down Return
sleep 0.5
click_at $((x0 + 24)) $((y0 + 96))
eventually dialog_up || fail "+ opened no dialog"
xdotool keydown ctrl alt; sleep 0.1; xdotool key r; sleep 0.1; xdotool keyup alt ctrl; sleep 0.2
read -r bx by < <(origin_of "$browser")
click_at $((bx + 300)) $((by + 300))  # another program
sleep 0.5
point_at "$icon_x" "$icon_y"
xdotool click 1
sleep 0.8
xdotool key Escape   # reaches the dialog only if it is in front, its field focused
eventually dialog_gone || fail "after a tray click the dialog was not in front, or Escape did not close it"
text=$("$release/../native-tool/HotkeyTable" export "$folder/Hotkey.tbl" 2>/dev/null || true)
grep -q 'Ctrl+Alt+R ' <<<"$text" && fail "Escape stored the hotkey: $text"
echo "a tray click brought the open dialog forward, and Escape cancelled it"

# ---------------------------------------------------------------- a stale Run value
wine reg add "$run_key" /v Hotkey /t REG_SZ /d '"C:\Old place\Hotkey.exe" --normal' /f >/dev/null 2>&1
open_tray_menu
to_item 2; xdotool key Return; sleep 0.5
value=$(run_value)
[ -n "$value" ] && ! grep -q 'Old place' <<<"$value" && grep -q 'Hotkey.exe"$' <<<"$value" ||
    fail "Start with Windows did not point the stale value here: '$value'"
echo "a stale Run value now starts this copy: $value"
