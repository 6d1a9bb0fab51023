#!/usr/bin/env bash
# HotkeyTable as people run it: the release HotkeyTable.exe under Wine and
# the native build on the same files. Text written by one is read by the
# other; export then import gives the table file back byte for byte; a
# faulty text and a running Hotkey.exe are refused and nothing is written; a
# damaged table is exported as the program would repair it, with a warning.
#   table_text_e2e.sh RELEASE_DIR NATIVE_HOTKEYTABLE
set -euo pipefail
release="$1"; native="$2"
source "$(dirname "$0")/e2e_lib.sh"

windows_tool() { (cd "$program" && wine ./HotkeyTable.exe "$@" </dev/null); }
same_file() { cmp -s "$1" "$2" || fail "$3"; }

cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$release/HotkeyTable.exe" "$program/"
mkdir -p "$program/copy" "$program/bad"
cat >"$program/keys.txt" <<'TABLE'
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+Right       Move Window To Right  10  on
normal 1  Alt+Shift+Caps Lock  Run Program  "C:\Program Files\My ""Tools""\x.exe"  off
normal 2  Ctrl+#54             Run Browser  -  on
fn 95     Fn+1                 Run Browser  "http://example.invalid/?a=1^09b"  on
fn 99     Fn+5                 Shrink Window From Below  50  off
TABLE

# Native import, Windows export, native import of that: the same bytes.
"$native" import "$program/keys.txt" "$program/Hotkey.tbl" || fail "the native import refused the text"
windows_tool export Hotkey.tbl keys-windows.txt || fail "HotkeyTable.exe could not export"
"$native" export "$program/Hotkey.tbl" "$program/keys-native.txt" || fail "the native export failed"
same_file "$program/keys-windows.txt" "$program/keys-native.txt" "the two builds write different text"
windows_tool import keys-windows.txt 'copy\Hotkey.tbl' || fail "HotkeyTable.exe refused its own text"
same_file "$program/Hotkey.tbl" "$program/copy/Hotkey.tbl" "export then import changed the table file"
[ "$(stat -c %s "$program/Hotkey.tbl")" = $((96 + 3 * 16 + 2 * 128)) ] || fail "unexpected table size"
echo "export then import gives the same table file, from either build"

# A faulty text: every fault named by its line, nothing written.
cp "$program/Hotkey.tbl" "$program/before.tbl"
printf '# HotkeyTable text, format 1\nnormal 0  Ctrl+Q  Fly  -  on\nfn 95  Fn+1  Reboot  -  maybe\n' >"$program/bad.txt"
status=0
message=$(windows_tool import bad.txt Hotkey.tbl 2>&1) || status=$?
[ "$status" = 1 ] || fail "a faulty text gave exit code $status"
grep -q 'line 2: unknown action "Fly"' <<<"$message" || fail "line 2 not reported: $message"
grep -q 'line 3: the state must be on or off' <<<"$message" || fail "line 3 not reported: $message"
same_file "$program/Hotkey.tbl" "$program/before.tbl" "a refused import changed the table"
echo "a faulty text is refused line by line and nothing is written"

# While the program runs, neither build writes its table.
start_program
for tool in windows native; do
    status=0
    if [ "$tool" = windows ]; then
        message=$(windows_tool import keys.txt Hotkey.tbl 2>&1) || status=$?
    else
        message=$("$native" import "$program/keys.txt" "$program/Hotkey.tbl" 2>&1) || status=$?
    fi
    [ "$status" = 1 ] && grep -q 'Hotkey.exe is running' <<<"$message" ||
        fail "the $tool build imported while the program ran ($status): $message"
done
same_file "$program/Hotkey.tbl" "$program/before.tbl" "an import while the program ran changed the table"
stop_program
echo "an import is refused while Hotkey.exe runs"

# A damaged table: exported as repaired, with a warning.
cp "$program/Hotkey.tbl" "$program/bad/Hotkey.tbl"
printf '\x1b' | dd of="$program/bad/Hotkey.tbl" bs=1 seek=18 conv=notrunc status=none   # slot 0: action 27
status=0
message=$("$native" export "$program/bad/Hotkey.tbl" 2>&1 >"$program/repaired.txt") || status=$?
[ "$status" = 0 ] || fail "a damaged table was not exported"
grep -q 'is damaged; it was exported as the program would repair it' <<<"$message" || fail "no warning: $message"
grep -Eq '^normal 0 +Ctrl\+Alt\+Right +None +- +on$' "$program/repaired.txt" || fail "not repaired as the program does"
echo "a damaged table is exported as repaired, with a warning"
