#!/usr/bin/env bash
# Real keys from the X server, through Wine, to the key source and on to the
# program, started alone as a user starts it (it starts its key source;
# its normal hotkeys are registered with the system, its hook serves the
# stand-in Fn key):
# Ctrl+Alt+R "Run Program" starts its program once per press, a held
# Ctrl+Alt+Left "Move Window To Left" moves the main window (in front) step by
# step until the key comes up, and the stand-in Fn key (the Applications key)
# with Up moves it up through the Fn slot. The keys work again within seconds
# after the key source is killed, and after its hook was dropped unnoticed.
#   keys_e2e.sh RELEASE_DIR RECORDER_EXE
set -euo pipefail
release="$1"; recorder="$2"
source "$(dirname "$0")/e2e_lib.sh"
step=4

release_keys_and_clean_up() {
    xdotool keyup Left Up Menu alt ctrl 2>/dev/null || true
    stop_program
    rm -rf "$program"
}
trap release_keys_and_clean_up EXIT

starts() { [ -f "$program/started.txt" ] && wc -l <"$program/started.txt" || echo 0; }
started_times() { [ "$(starts)" = "$1" ]; }
# Wine shows a process's Windows path as its command line.
started_program_gone() { ! pgrep -f "$(basename "$program").record_args\.exe" >/dev/null; }

# A held key moved the window by whole steps, more than one of them, and no
# further once it came up.
check_moved() {
    local what="$1" before="$2" after="$3"
    local moved=$((before - after))
    [ "$moved" -gt "$step" ] && [ $((moved % step)) = 0 ] ||
        fail "$what moved the main window by $moved pixels, not by several steps of $step"
}

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$recorder" "$program/"
path=$(winepath -w "$program/record_args.exe")
[ "${#path}" -lt 128 ] || fail "the recorder's path is too long for the table: $path"
# Normal slots 0 (Ctrl+Alt+R, "Run Program", text 0) and 1 (Ctrl+Alt+Left,
# "Move Window To Left", step 4); Fn slot 95 (Up, "Move Window Up", step 4).
{
    printf '\x02'; head -c 15 /dev/zero
    printf '\x08\x13\x1f\0\0\0\0\0\x01\0\0\0\0\0\0\0'
    printf '\x08\x4b\x01\0\0\0\0\0\x01\0\0\0\x04\0\0\0'
    printf '\x01\x48\x02\0\0\0\0\0\x01\0\0\0\x04\0\0\0'
    head -c 64 /dev/zero
    printf '%s' "$path"; head -c $((128 - ${#path})) /dev/zero
} >"$program/Hotkey.tbl"

# The key source's Linux process, found by its Windows path.
key_source_pid() { pgrep -f "$(basename "$program").HotkeyKeys\.exe" | head -n 1; }
key_source_up() { [ -n "$(key_source_pid)" ]; }

start_program --fn-key apps
eventually key_source_up || fail "Hotkey.exe started alone started no key source"
# A click on the title band puts the main window in front and the keyboard on
# the desktop.
click_title_band() {
    local x y
    read -r x y < <(window_origin)
    point_at $((x + 250)) $((y + 20))
    xdotool click 1
}
click_title_band
sleep 2   # the key source looks for the program's slots about twice a second

left=$(settled 1)
hold ctrl alt Left
after=$(settled 1)
check_moved "a held Ctrl+Alt+Left" "$left" "$after"
sleep 1
[ "$(settled 1)" = "$after" ] || fail "the main window went on moving after Ctrl+Alt+Left came up"
echo "a held Ctrl+Alt+Left moves the main window left by $((left - after)) pixels and stops"

top=$(settled 2)
hold_for 0.5 Menu Up   # short of the screen's top, where a move stops
after=$(settled 2)
check_moved "the stand-in Fn key with Up" "$top" "$after"
echo "the Applications key as Fn with Up moves the main window up by $((top - after)) pixels"


# Last: the started program may take the foreground.
xdotool key ctrl+alt+r
eventually started_times 1 || fail "Ctrl+Alt+R started the program $(starts) times, not once"
# The started console program takes the foreground while it runs, and keys
# pressed while Wine moves the foreground between processes can be lost on
# the X side before any hook sees them. Press again as a user would: once
# it has gone, with the main window clicked to the front.
eventually started_program_gone || fail "the started program did not end"
click_title_band
sleep 0.5
xdotool key ctrl+alt+r
eventually started_times 2 || fail "a second Ctrl+Alt+R left $(starts) starts, not 2"
sleep 1
started_times 2 || fail "two presses of Ctrl+Alt+R started the program $(starts) times"
echo "Ctrl+Alt+R starts the program once per press"

# Keys work again: a held Ctrl+Alt+Left (registered with the system) moves
# the window within a few tries; so does the stand-in's Up, which the hook serves.
keys_work_again() {
    local i before now
    for i in $(seq 1 10); do
        before=$(settled 1)
        hold_for 0.1 ctrl alt Left
        now=$(settled 1)
        [ "$now" != "$before" ] && return 0
    done
    return 1
}
fn_keys_work_again() {
    local i before now
    for i in $(seq 1 10); do
        before=$(settled 2)
        hold_for 0.1 Menu Up
        now=$(settled 2)
        [ "$now" != "$before" ] && return 0
    done
    return 1
}

click_title_band
killed=$(key_source_pid)
kill -9 "$killed"
eventually key_source_up || fail "the killed key source was not started again"
[ "$(key_source_pid)" != "$killed" ] || fail "the key source was not replaced"
keys_work_again || fail "the keys did not work again after the key source was killed"
echo "the key source killed with kill -9 is started again and the keys work"

(cd "$program" && wine ./HotkeyKeys.exe --drop-hook </dev/null >/dev/null 2>&1) || fail "--drop-hook was refused"
fn_keys_work_again || fail "the stand-in's keys did not work again after the hook was dropped"
echo "a hook dropped unnoticed is put in again and the keys work"

(cd "$program" && wine ./HotkeyKeys.exe --stop </dev/null >/dev/null 2>&1) || fail "--stop was refused"
key_source_gone() { ! key_source_up; }
eventually key_source_gone || fail "--stop did not end the key source"
sleep 5
key_source_up && fail "a key source ended with --stop was started again"
echo "a key source ended with --stop stays ended"
