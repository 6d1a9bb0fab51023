# Shared by the shell-driven end-to-end tests: the release Hotkey.exe started
# in a scratch folder on the test display, looked at and driven from outside
# with xdotool. DISPLAY and WINEPREFIX come from the test run. The Wine virtual
# desktop lies at the root's origin, so X root coordinates are Windows screen
# coordinates.
: "${DISPLAY:?}" "${WINEPREFIX:?}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

skipped=77
# A picture of the screen at a failure, beside the release folder and named
# after the test script.
failure_picture="${release:+$(dirname "$release")/$(basename "$0" .sh)-failure.png}"
program=$(mktemp -d)
pid=""

# Ends our own program, if it still runs: asked first, then forced.
stop_program() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    local i
    for i in $(seq 1 25); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}
cleanup() {
    stop_program
    rm -rf "$program"
}
trap cleanup EXIT

# A failure leaves a picture of the screen.
fail() {
    echo "FAIL: $*"
    if [ -n "$failure_picture" ]; then
        timeout 20 import -window root "$failure_picture" 2>/dev/null || true
    fi
    exit 1
}

# Polls a command for up to 10 seconds.
eventually() { eventually_within 10 "$@"; }
# Polls a command for up to SECONDS seconds.
eventually_within() {
    local i tries=$(($1 * 5))
    shift
    for i in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

main_window() { xdotool search --all --pid "$pid" --name '^HotkeyForm$' 2>/dev/null | head -n 1; }
main_window_up() { [ -n "$(main_window)" ]; }
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
up_or_ended() { main_window_up || program_ended; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
main_shown() { viewable "$window"; }
window_origin() { xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }

# Moves onto a point twice (the first move may be taken as an entry only).
point_at() {
    xdotool mousemove "$(($1 - 1))" "$2"
    sleep 0.1
    xdotool mousemove "$1" "$2"
    sleep 0.1
}

# The left (1) or top (2) edge of $window once it has stood still for a while.
settled() {
    local field="$1" last now calm=0 i
    last=$(window_origin | cut -d' ' -f"$field")
    for i in $(seq 1 40); do
        sleep 0.2
        now=$(window_origin | cut -d' ' -f"$field")
        if [ "$now" = "$last" ]; then calm=$((calm + 1)); else calm=0; fi
        last=$now
        [ "$calm" -ge 3 ] && break
    done
    echo "$last"
}

# Holds a key combination for a while (in seconds), then lets go of it in
# reverse order.
hold_for() {
    local seconds="$1"
    shift
    xdotool keydown "$@"
    sleep "$seconds"
    local reversed=() key
    for key in "$@"; do reversed=("$key" "${reversed[@]}"); done
    xdotool keyup "${reversed[@]}"
}
hold() { hold_for 1 "$@"; }

# Presses at a client point of the main window and drags by (dx, dy) in steps.
drag_from() {
    local x y
    read -r x y < <(window_origin)
    point_at $((x + $1)) $((y + $2))
    xdotool mousedown 1
    sleep 0.2
    local step
    for step in 1 2 3 4 5; do
        xdotool mousemove $((x + $1 + $3 * step / 5)) $((y + $2 + $4 * step / 5))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
}


# A shown window of the program other than the main window, by its width.
shown_window_of_width() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$id" != "$window" ] && viewable "$id" &&
            xwininfo -id "$id" | grep -q "^  Width: $1\$" && { echo "$id"; return 0; }
    done
    return 1
}

# A window's screen origin; a click at a screen point; with SCREENSHOTS=DIR, a
# picture of a part of the screen (name, width, height, x, y).
origin_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }
# A window's height (a warning grows with a long message).
height_of() { xwininfo -id "$1" | awk '/^  Height:/ { print $2 }'; }
click_at() {
    point_at "$1" "$2"
    xdotool click 1
    sleep 0.3
}
picture() {
    [ -n "${SCREENSHOTS:-}" ] || return 0
    sleep 0.5
    timeout 20 import -window root -crop "$2x$3+$4+$5" +repage "$SCREENSHOTS/$1" || fail "no picture $1"
}

# The key source copied into $program, with the given arguments; ended by
# stop_key_source (it outlives the program otherwise).
keys_pid=""
start_key_source() {
    (cd "$program" && exec wine ./HotkeyKeys.exe "$@" </dev/null >/dev/null 2>&1) &
    keys_pid=$!
}
stop_key_source() {
    [ -n "$keys_pid" ] || return 0
    (cd "$program" && wine ./HotkeyKeys.exe --stop </dev/null >/dev/null 2>&1) || true
    wait "$keys_pid" 2>/dev/null || true
    keys_pid=""
}

# Starts the program copied into $program (with the table already there),
# with the given arguments, and sets $window to its main window once shown.
# Ends the test as skipped when another Hotkey.exe holds the single-instance
# lock in this prefix.
start_program() {
    (cd "$program" && exec wine ./Hotkey.exe "$@" </dev/null >/dev/null 2>&1) &
    pid=$!
    eventually up_or_ended || fail "the main window did not come up"
    if ! main_window_up; then
        local status=0
        wait "$pid" || status=$?
        pid=""
        # A second instance leaves at once, silently and with 0.
        [ "$status" = 0 ] || fail "the program ended with $status before its window came up"
        echo "SKIP: another Hotkey.exe runs in $WINEPREFIX"
        exit $skipped
    fi
    window=$(main_window)
    eventually main_shown || fail "the main window is not shown"
}

# ---------------------------------------------------------------- the tray menu
# The virtual desktop's taskbar keeps the tray at its right end: the
# program's only icon there sits in the screen's bottom-right corner.
read -r screen_w screen_h < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')
icon_x=$((screen_w - 13)); icon_y=$((screen_h - 11))
# The menu is the program's one shown window besides the main window, the
# add/edit dialog (390 wide) and the warning (299).
menu_window() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$id" != "$window" ] || continue
        viewable "$id" 2>/dev/null || continue
        xwininfo -id "$id" 2>/dev/null | grep -Eq '^  Width: (390|299)$' || { echo "$id"; return 0; }
    done
    return 1
}
menu_up() { menu_window >/dev/null; }
open_tray_menu() {
    point_at "$icon_x" "$icon_y"
    xdotool click 3
    eventually menu_up || fail "a right click on the tray icon opened no menu"
    sleep 0.3
}
# Moves down to the n-th item (1 = first) with the keyboard.
to_item() {
    local i
    for i in $(seq 1 "$1"); do xdotool key Down; sleep 0.1; done
}
# Chooses the n-th item with the keyboard, as the menu takes it.
choose_item() {
    to_item "$1"
    xdotool key Return
    sleep 0.5
}
# Clicks the n-th item (1 = first, above the separator) of the open menu, as
# a user does; its items stand 17 pixels apart, the first 15 below its top.
# (A menu opened while another program was in front takes no keys under
# Wine, whose tray lends the program no right to the foreground.)
click_item() {
    local x y
    read -r x y < <(origin_of "$(menu_window)")
    click_at $((x + 60)) $((y + 15 + ($1 - 1) * 17))
    sleep 0.5
}
