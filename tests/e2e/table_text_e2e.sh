#!/usr/bin/env bash
# HotkeyTable as people run it: the release HotkeyTable.exe under Wine and
# the native build on the same files. Text written by one is read by the
# other; export then import gives the table file back byte for byte; a
# faulty text and a running Hotkey.exe are refused and nothing is written; a
# damaged table is exported as the program would repair it, with a warning;
# the mistaken exports never touch a table; UTF-8 letters and a table in a
# Cyrillic folder go both ways.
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

# The arguments of an import given to export, and a table as its own
# target: refused by both builds, the table byte for byte as it was.
cp "$program/Hotkey.tbl" "$program/before.tbl"
for tool in windows native; do
    for args in "keys.txt Hotkey.tbl" "Hotkey.tbl Hotkey.tbl" "Hotkey.tbl copy"; do
        set -- $args
        status=0
        if [ "$tool" = windows ]; then
            message=$(windows_tool export "$1" "$2" 2>&1) || status=$?
        else
            message=$("$native" export "$program/$1" "$program/$2" 2>&1) || status=$?
        fi
        [ "$status" = 1 ] || fail "the $tool build gave $status for export $args: $message"
        [ "$(wc -l <<<"$message")" = 1 ] || fail "the $tool build said more than one line: $message"
        same_file "$program/Hotkey.tbl" "$program/before.tbl" "the $tool build's export $args changed the table"
    done
done
echo "a mistaken export is refused by both builds and the table is kept byte for byte"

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
# A table of another folder is no table of the running program.
windows_tool import keys.txt 'copy\Hotkey.tbl' || fail "HotkeyTable.exe refused a table of another folder"
"$native" import "$program/keys.txt" "$program/copy/Hotkey.tbl" || fail "the native build refused a table of another folder"
stop_program
echo "an import is refused only while Hotkey.exe runs from the table's folder"

# A damaged table: exported as repaired, with a warning.
cp "$program/Hotkey.tbl" "$program/bad/Hotkey.tbl"
printf '\x1b' | dd of="$program/bad/Hotkey.tbl" bs=1 seek=18 conv=notrunc status=none   # slot 0: action 27
status=0
message=$("$native" export "$program/bad/Hotkey.tbl" 2>&1 >"$program/repaired.txt") || status=$?
[ "$status" = 0 ] || fail "a damaged table was not exported"
grep -q 'is damaged; it was exported as the program would repair it' <<<"$message" || fail "no warning: $message"
grep -Eq '^normal 0 +Ctrl\+Alt\+Right +None +- +on$' "$program/repaired.txt" || fail "not repaired as the program does"
echo "a damaged table is exported as repaired, with a warning"

# UTF-8 text with "José", imported into a table in a Cyrillic folder by the
# Windows build and exported again by both: the same text, the same table.
cyrillic="Жук"
mkdir -p "$program/$cyrillic"
cat >"$program/utf8.txt" <<'TABLE'
# HotkeyTable text, format 1
normal 0  Ctrl+Alt+J  Run Program  "C:\Users\José\Tools\x.exe"  on
TABLE
LC_ALL=C.UTF-8 windows_tool import utf8.txt "$cyrillic\\Hotkey.tbl" || fail "HotkeyTable.exe could not import into $cyrillic"
[ "$(stat -c %s "$program/$cyrillic/Hotkey.tbl")" = $((96 + 16 + 128)) ] || fail "unexpected table size in $cyrillic"
LC_ALL=C grep -qa $'Jos\xe9' "$program/$cyrillic/Hotkey.tbl" || fail "José is not kept in the code page"
LC_ALL=C.UTF-8 windows_tool export "$cyrillic\\Hotkey.tbl" utf8-windows.txt || fail "HotkeyTable.exe could not export from $cyrillic"
"$native" export "$program/$cyrillic/Hotkey.tbl" "$program/utf8-native.txt" || fail "the native export failed"
same_file "$program/utf8-windows.txt" "$program/utf8-native.txt" "the two builds write José differently"
grep -q 'José' "$program/utf8-native.txt" || fail "José is not written as UTF-8"
"$native" import "$program/utf8-native.txt" "$program/copy/Hotkey.tbl" || fail "the native import refused the text"
same_file "$program/$cyrillic/Hotkey.tbl" "$program/copy/Hotkey.tbl" "the UTF-8 round trip changed the table"
echo "UTF-8 text and a table in a Cyrillic folder go both ways"

# A folder given as a file: refused with its reason, not a crash.
for tool in windows native; do
    status=0
    if [ "$tool" = windows ]; then
        message=$(windows_tool export copy 2>&1) || status=$?
    else
        message=$("$native" export "$program/copy" 2>&1) || status=$?
    fi
    [ "$status" = 1 ] && grep -q 'it is a folder' <<<"$message" || fail "the $tool build on a folder ($status): $message"
done
echo "a folder given as a file is refused by both builds"

# A file that is not there, and a table whose folder is not there: said once,
# in plain words, with nothing said to be "as it was".
for tool in windows native; do
    if [ "$tool" = windows ]; then
        missing=$(windows_tool export nothing.tbl 2>&1 | tr -d '\r') || true
        nofolder=$(windows_tool import keys-windows.txt 'nofolder\Hotkey.tbl' 2>&1 | tr -d '\r') || true
    else
        missing=$("$native" export "$program/nothing.tbl" 2>&1) || true
        nofolder=$("$native" import "$program/keys-windows.txt" "$program/nofolder/Hotkey.tbl" 2>&1) || true
    fi
    grep -q 'nothing.tbl: it does not exist. Nothing was written.$' <<<"$missing" ||
        fail "the $tool build on a missing file: $missing"
    grep -q 'does not exist. Nothing was written.$' <<<"$nofolder" || fail "the $tool build on a missing folder: $nofolder"
    grep -q '\.\.\|as it was' <<<"$missing$nofolder" && fail "the $tool build: $missing / $nofolder"
done
echo "a missing file and a missing folder are told as such by both builds"

# The program in the Cyrillic folder with a read-only table: a change that
# cannot be saved is told (with SCREENSHOTS=DIR, in a picture of the warning).
cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$program/$cyrillic/"
printf '# HotkeyTable text, format 1\nfn 95  Fn+1  Maximize Window  -  on\n' >"$program/fn.txt"
"$native" import "$program/fn.txt" "$program/$cyrillic/Hotkey.tbl" || fail "the native import into $cyrillic failed"
chmod a-w "$program/$cyrillic/Hotkey.tbl"
program="$program/$cyrillic" start_program
warning_up() { shown_window_of_width 299 >/dev/null; }
sleep 2
! warning_up || fail "a warning before any change (is the key source beside it found?)"
read -r x0 y0 < <(window_origin)
point_at $((x0 + 24)) $((y0 + 256))   # "Disable All Hotkey": a change to save
xdotool click 1
eventually warning_up || fail "no warning for a table that cannot be saved in $cyrillic"
warning=$(shown_window_of_width 299)
read -r wx wy < <(origin_of "$warning")
picture save-failure-cyrillic.png 299 "$(height_of "$warning")" "$wx" "$wy"
xdotool key Return
stop_program
chmod u+w "$program/$cyrillic/Hotkey.tbl"
echo "a table that cannot be saved in a Cyrillic folder is told"
