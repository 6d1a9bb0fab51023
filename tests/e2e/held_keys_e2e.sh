#!/usr/bin/env bash
# Keys the system's own way, typed on the X keyboard: a normal hotkey is
# registered with the system (another program cannot take it while Hotkey
# runs, and can once it has ended); a held Ctrl+Alt+Right keeps moving with
# another key tapped meanwhile, until its own key-up; the stand-in Fn key
# held with its key tapped twice, 2 s apart, acts twice and no digit reaches
# the front window; tapped alone, the stand-in reaches the front window, and
# so does every key while the hotkeys are paused.
#   held_keys_e2e.sh RELEASE_DIR RECORDER_EXE HOLDER_EXE OTHER_WINDOW_EXE NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; recorder="$2"; holder="$3"; other_exe="$4"; table_tool="$5"
source "$(dirname "$0")/e2e_lib.sh"

other_pid=""
release_keys_and_clean_up() {
    xdotool keyup Right q 1 Menu alt ctrl 2>/dev/null || true
    if [ -n "$other_pid" ]; then
        kill "$other_pid" 2>/dev/null || true
        wait "$other_pid" 2>/dev/null || true
    fi
    stop_program
    rm -rf "$program"
}
trap release_keys_and_clean_up EXIT

# Another program's RegisterHotKey of Ctrl+Alt+Right (0x27): 0 when it got it.
other_program_registers() { (cd "$program" && wine ./"$(basename "$holder")" --try 27 </dev/null >/dev/null 2>&1); }
starts() { [ -f "$program/started.txt" ] && wc -l <"$program/started.txt" || echo 0; }
started_times() { [ "$(starts)" = "$1" ]; }
started_program_gone() { ! pgrep -f "$(basename "$program").record_args\.exe" >/dev/null; }
other_window() { xdotool search --all --pid "$other_pid" --name '^Other Window$' 2>/dev/null | head -n 1; }
other_up() { [ -n "$(other_window)" ] && viewable "$(other_window)"; }
keys_typed() { [ -f "$program/keys.log" ] && tr -d '\r' <"$program/keys.log" | tr '\n' ' ' || true; }
front_other_window() {
    local x y
    read -r x y < <(origin_of "$(other_window)")
    point_at $((x + 200)) $((y + 150))
    xdotool click 1
    sleep 0.5
}

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$recorder" "$holder" "$other_exe" "$program/"
path=$(winepath -w "$program/record_args.exe")
cat >"$program/keys.txt" <<TABLE
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+Right  Move Window To Right  1  on
fn 95     Fn+1            Run Program           "$path"  on
TABLE
"$table_tool" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the table text was refused"

other_program_registers || fail "Ctrl+Alt+Right could not be registered before Hotkey ran"
start_program --fn-key apps
sleep 2   # the key source attaches and registers
other_program_registers && fail "another program registered Ctrl+Alt+Right while Hotkey holds it"
echo "while Hotkey runs, another program's RegisterHotKey of Ctrl+Alt+Right fails"

# ---------------------------------------------------------------- a held key
read -r x0 y0 < <(window_origin)
click_at $((x0 + 250)) $((y0 + 20))   # the title band: the main window in front
sleep 0.5
start=$(settled 1)
xdotool keydown ctrl alt Right
sleep 0.5
xdotool key q   # Right loses its repeats to q, not its hold
sleep 1.5
at_two=$(window_origin | cut -d' ' -f1)
sleep 0.8
xdotool keyup Right alt ctrl
released=$(settled 1)
[ $((at_two - start)) -gt 20 ] || fail "a held Ctrl+Alt+Right moved the window by $((at_two - start)) pixels in 2 s"
[ $((released - at_two)) -ge 20 ] ||
    fail "Ctrl+Alt+Right stopped at $at_two while still held after q was tapped (at the release: $released)"
sleep 1
[ "$(settled 1)" = "$released" ] || fail "the window went on moving after Ctrl+Alt+Right came up"
echo "Ctrl+Alt+Right held 2.8 s with q tapped kept moving until its key-up ($start -> $at_two at 2 s -> $released)"

# ---------------------------------------------------------------- the stand-in
(cd "$program" && exec wine ./"$(basename "$other_exe")" "$(winepath -w "$program/keys.log")" </dev/null >/dev/null 2>&1) &
other_pid=$!
eventually other_up || fail "the other program's window did not come up"
front_other_window
xdotool keydown Menu
sleep 0.3
xdotool key 1
eventually started_times 1 || fail "the stand-in with 1 started the program $(starts) times, not once"
eventually started_program_gone || fail "the started program did not end"
sleep 2
xdotool key 1
eventually started_times 2 || fail "the stand-in still held, 1 tapped again, left $(starts) starts, not 2"
xdotool keyup Menu
sleep 1
case " $(keys_typed) " in
*" 31 "* | *" 61 "*) fail "a digit reached the front window: $(keys_typed)" ;;
esac
echo "the stand-in held, 1 tapped twice 2 s apart: two starts, no digit in the window (keys: $(keys_typed))"

eventually started_program_gone || fail "the started program did not end"
front_other_window
: >"$program/keys.log"
xdotool key Menu
stand_in_typed() { case " $(keys_typed) " in *" 5D "*) return 0 ;; *) return 1 ;; esac; }
# Under Wine a click now and then leaves the foreground where it was; a user
# whose key went to another window clicks again.
if ! eventually_within 3 stand_in_typed; then
    echo "(the stand-in's tap did not reach the other window: clicked it, tapped again)"
    front_other_window
    xdotool key Menu
fi
eventually stand_in_typed || fail "the stand-in tapped alone did not reach the front window (keys: $(keys_typed))"
echo "the stand-in tapped alone reaches the front window"

# ---------------------------------------------------------------- paused
open_tray_menu
click_item 3   # Pause hotkeys
sleep 1
front_other_window
: >"$program/keys.log"
xdotool keydown Menu
sleep 0.2
xdotool key 1
sleep 0.2
xdotool keyup Menu
digit_typed() { case " $(keys_typed) " in *" 31 "*) return 0 ;; *) return 1 ;; esac; }
eventually digit_typed || fail "paused, the digit did not reach the front window (keys: $(keys_typed))"
stand_in_typed || fail "paused, the stand-in did not reach the front window (keys: $(keys_typed))"
sleep 1
started_times 2 || fail "paused, the stand-in with 1 started the program"
echo "paused, the stand-in and its key reach the front window (keys: $(keys_typed))"
open_tray_menu
click_item 3   # Pause hotkeys again: the hotkeys are back

# ---------------------------------------------------------------- after the end
stop_program
eventually other_program_registers || fail "Ctrl+Alt+Right stayed taken after Hotkey ended"
echo "once Hotkey has ended, another program registers Ctrl+Alt+Right"
