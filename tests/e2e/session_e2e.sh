#!/usr/bin/env bash
# A "Log Off" hotkey answered OK ends the session for real: run it in a
# throw-away Wine prefix of its own, where ending the session ends every
# process, and check that the table was written on the way out.
#   session_e2e.sh RELEASE_DIR TOOLS_DIR WORK_DIR
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
release="$1"; programs="$2"; work="$3"

export WINEPREFIX="$work/session-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
program="$work/session-program"

# The Wine processes of the throw-away prefix, known by their environment. A
# run ended at its timeout cleans up nothing; left running, they keep a
# desktop of their own on the shared display and take the front and the keys
# of the tests after this one.
prefix_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}; pid=${pid%/environ}
        case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine/*) ;; *) continue ;; esac
        if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then echo "$pid"; fi
    done
}
# Ends every one of them, then removes the prefix once none has shown up for a
# second, so that no process still starting makes the prefix again.
end_prefix() {
    wineserver -k >/dev/null 2>&1 || true
    local pids quiet=0
    for _ in $(seq 1 100); do
        pids=$(prefix_processes)
        if [ -n "$pids" ]; then
            quiet=0
            # shellcheck disable=SC2086
            kill -9 $pids 2>/dev/null || true
        elif [ $((quiet += 1)) -ge 5 ]; then
            break
        fi
        sleep 0.2
    done
    rm -rf "$WINEPREFIX"
}
end_prefix
rm -rf "$program"
mkdir -p "$WINEPREFIX" "$program"
trap end_prefix EXIT

wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wineserver -w

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$program/"
# One normal hotkey in slot 0: Ctrl+Alt+L, "Log Off", enabled.
printf '\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x08\x26\x11\0\0\0\0\0\x01\0\0\0\0\0\0\0' >"$program/Hotkey.tbl"
head -c 80 /dev/zero >>"$program/Hotkey.tbl"
cp "$program/Hotkey.tbl" "$work/session-expected.tbl"

(cd "$program" && wine ./Hotkey.exe </dev/null >/dev/null 2>&1 &)
keysource() { wine "$programs/keysource.exe" "$@" </dev/null; }
up=no
for _ in $(seq 1 150); do if keysource raw 0 0 0 2>/dev/null; then up=yes; break; fi; sleep 0.2; done
[ "$up" = yes ] || { echo "FAIL: the main window did not come up"; exit 1; }
# The window exists before the table is loaded; shown, the load is done.
keysource wait-shown THotkeyForm 60 || { echo "FAIL: the main window was not shown"; exit 1; }
rm -f "$program/Hotkey.tbl"
keysource down 0
# Enter answers OK once the question is up and done with its self-click; a
# busy machine may still lose a key to that drag, so it is sent again.
for _ in 1 2 3; do
    keysource wait-shown TMessageForm 60 || break
    keysource raw 256 13 0 TMessageForm || true
    for _ in $(seq 1 50); do [ -s "$program/Hotkey.tbl" ] && break 2; sleep 0.2; done
done
if [ ! -s "$program/Hotkey.tbl" ]; then
    echo "FAIL: the table was not written when the session ended"; exit 1
fi
size=$(stat -c %s "$program/Hotkey.tbl")
[ "$size" = 112 ] || { echo "FAIL: table of $size bytes after the session's end"; exit 1; }
# The header carries the window of this run; the slots must be as loaded.
cmp -s <(tail -c +17 "$program/Hotkey.tbl") <(tail -c +17 "$work/session-expected.tbl") ||
    { echo "FAIL: the table written at the session's end differs from the one loaded"; exit 1; }
echo "session end wrote the table ($size bytes)"
