#!/usr/bin/env bash
# Build, run and test the hotkey program on Debian 12.
#   ./hotkey.sh run [switches]  install what is missing, build the release
#                        programs, start Hotkey.exe (with the switches, such as
#                        --normal) under Wine, which starts its key source
#                        (again: bring the running one to the front; switches
#                        given then do not reach it, and it says so)
#   ./hotkey.sh stop     end what run started, the table written first
#   ./hotkey.sh package  write build/Hotkey-VERSION-win64.zip for Windows users
#   ./hotkey.sh test     install what is missing, build, run every test under Wine
#   ./hotkey.sh bench    measure the performance figures into docs/benchmarks.md
#                        (bench quick: one short batch into build/bench-quick/)
#   ./hotkey.sh bench soak   a week of use in minutes (key source kills, dropped
#                        hooks, pauses, table changes, slot events): the
#                        release's resources before and after, into docs/soak.md
#                        (bench soak quick: a hundredth, into build/soak-quick/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${HOTKEY_BUILD_DIR:-$ROOT/build}"
DEPS="$BUILD/deps"
JPEG_PREFIX="$DEPS/libjpeg-turbo-plain"
PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth cmake make nasm googletest
          dpkg-dev xdotool imagemagick clang-14 libclang-rt-14-dev)

say() { printf '%s\n' "$*" >&2; }

# ---------------------------------------------------------------- packages
missing_packages() {
    local p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    say "Installing:" $missing
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# A deb-src entry made from the machine's own apt sources, so that no
# archive host is written anywhere in this repository.
ensure_source_entry() {
    local target=/etc/apt/sources.list.d/hotkey-deb-src
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$target.sources"
    elif [ -f /etc/apt/sources.list ]; then
        sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$target.list"
    else
        say "No apt sources found to derive a deb-src entry from"; return 1
    fi
    apt-get update -qq
}

# Without its SIMD code: the skins are three small pictures decoded once
# (0.8 ms instead of 0.4 ms for the largest, measured under Wine), and the SIMD
# tables, the encoder's among them, would be a fifth of Hotkey.exe.
build_libjpeg() {
    [ -f "$JPEG_PREFIX/lib/cmake/libjpeg-turbo/libjpeg-turboConfig.cmake" ] && return 0
    say "Building libjpeg-turbo for Windows from the Debian source package"
    ensure_source_entry
    mkdir -p "$DEPS/src"
    rm -rf "$DEPS/src"/libjpeg-turbo*
    (cd "$DEPS/src" && apt-get source -qq libjpeg-turbo >/dev/null 2>&1) || {
        apt-get update -qq
        (cd "$DEPS/src" && apt-get source -qq libjpeg-turbo >/dev/null)
    }
    local src
    src=$(find "$DEPS/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    cmake -S "$src" -B "$DEPS/libjpeg-turbo-build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$JPEG_PREFIX" >/dev/null
    cmake --build "$DEPS/libjpeg-turbo-build" -j"$(nproc)" >/dev/null
    cmake --install "$DEPS/libjpeg-turbo-build" >/dev/null
}

configure_build() {
    install_packages
    build_libjpeg
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -Dlibjpeg-turbo_DIR="$JPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
}

build_all() {
    configure_build
    cmake --build "$BUILD" -j"$(nproc)"
}

# Only the named targets (and what they need): no test is built.
build_targets() {
    configure_build
    cmake --build "$BUILD" -j"$(nproc)" --target "$@"
}

# ---------------------------------------------------------------- display and Wine
XVFB_PID=""
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="

start_xvfb() {
    local fdfile="$1"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    [ -s "$fdfile" ] || { say "Xvfb did not start"; return 1; }
    export DISPLAY=":$(head -n 1 "$fdfile")"
}

# A fresh prefix with a virtual desktop: windows open in tens of
# milliseconds there, against seconds without one.
make_prefix() {
    export WINEPREFIX="$1"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -w
}

start_wineserver() {
    wineserver -p
    wine wineboot </dev/null >/dev/null 2>&1 || true
}

# One hidden window keeps the virtual desktop process alive between tests.
keep_desktop_alive() {
    wine "$BUILD/test-programs/DesktopKeeper.exe" </dev/null >/dev/null 2>&1 &
    sleep 1
}

stop_wine_and_display() {
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# ---------------------------------------------------------------- verbs
verb_test() {
    build_all
    trap stop_wine_and_display EXIT
    start_xvfb "$BUILD/xvfb-display"
    make_prefix "$BUILD/wineprefix"
    start_wineserver
    keep_desktop_alive
    local status=0
    # Wine drops a foreground change or a key now and then (see the e2e
    # scripts): a test gets a second run, and every one that needed it is
    # named at the end, so that a fault of ours shows as a pattern.
    local second_run=(--repeat until-pass:2)
    case " $* " in *" --repeat "*) second_run=() ;; esac   # the caller's own repeat wins
    (cd "$BUILD" && ctest --output-on-failure -j1 --timeout 300 "${second_run[@]}" "$@" >"$BUILD/ctest.log" 2>&1) ||
        status=$?
    stop_wine_and_display
    trap - EXIT
    # ctest's summary line closes the output.
    awk '
        /^[0-9]+% tests passed/ { summary = $0; next }
        /Test +#[0-9]+: .*\*\*\*/ { for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) failedOnce[$(i + 1)] = 1 }
        /^The following tests FAILED:/ { inFinal = 1 }
        inFinal && /^\t *[0-9]+ - / { finalFailure[$3] = 1 }
        { print }
        END {
            for (name in failedOnce) if (!(name in finalFailure)) retried = retried " " name
            if (retried != "") print "Passed only at the second run:" retried
            if (summary) print summary
        }' "$BUILD/ctest.log"
    return "$status"
}

# A fresh desktop for each batch: every tray icon a start adds leaves one X
# window behind in the desktop process, and window starts slow down.
restart_wine_desktop() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    start_wineserver
    keep_desktop_alive
}

# The program with a 2-row and a 100-row table, and the floors beside it.
prepare_bench_folders() {
    local bench="$1" floors="$BUILD/bench-programs" release="$BUILD/release"
    rm -rf "$bench" && mkdir -p "$bench/two" "$bench/full" "$bench/floors"
    # Each program folder as shipped: Hotkey.exe starts the key source beside it.
    cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$release/HotkeyTable.exe" "$bench/two/"
    cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$bench/full/"
    cp "$floors/BareWindow.exe" "$floors/DesignFloor.exe" "$floors/BareKeySource.exe" "$release/HotkeyRC.dll" "$bench/floors/"
}

# Held keys for the benchmark, typed as the X server's own keys: Wine takes
# the key state of a key held with SendInput from its X keymap and lets it
# go while it is held, which a real key is not. The benchmark asks by
# renaming a file to keys.request ("down a" or "up a"); each is answered
# with keys.done once xdotool has typed it. Runs while keys.run exists.
bench_key_helper() {
    local dir="$1" request
    while [ -e "$dir/keys.run" ]; do
        if [ -s "$dir/keys.request" ]; then
            request=$(cat "$dir/keys.request")
            rm -f "$dir/keys.request"
            case "$request" in
                "down "?) xdotool keydown ctrl keydown alt keydown "${request#down }" ;;
                "up "?) xdotool keyup "${request#up }" keyup alt keyup ctrl ;;
            esac
            : >"$dir/keys.done"
        fi
        sleep 0.002
    done
}

# The commit the figures are of; "-modified" when the programs' code differs from it.
measured_commit() {
    local commit
    commit=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
    if ! git -C "$ROOT" diff --quiet HEAD -- . ':!docs' 2>/dev/null; then
        commit="$commit-modified"
    fi
    echo "$commit"
}

# `bench quick`: one batch of a tenth of the samples, to try a change; written
# to build/bench/ instead of docs/.
verb_bench() {
    if [ "${1:-}" = soak ]; then shift; verb_soak "$@"; return; fi
    local quick="" count=3 out_dir="$ROOT/docs"
    if [ "${1:-}" = quick ]; then
        quick=quick count=1 out_dir="$BUILD/bench-quick"
        mkdir -p "$out_dir"
    fi
    build_all
    trap stop_wine_and_display EXIT
    start_xvfb "$BUILD/bench-display"
    make_prefix "$BUILD/bench-prefix"
    local bench="$BUILD/bench" batches=() batch commit
    commit=$(measured_commit)
    prepare_bench_folders "$bench"
    : >"$bench/keys.run"
    bench_key_helper "$bench" &
    local key_helper=$!
    for batch in $(seq 1 "$count"); do
        restart_wine_desktop
        local samples="$bench/batch$batch.txt"
        echo "load $(cut -d' ' -f1 /proc/loadavg)" >"$samples"
        say "Benchmark batch $batch of $count (load $(cut -d' ' -f1-3 /proc/loadavg))"
        wine "$BUILD/bench-programs/benchmark.exe" batch "$(winepath -w "$bench")" "$(winepath -w "$samples")" $quick </dev/null
        batches+=("$(winepath -w "$samples")")
    done
    rm -f "$bench/keys.run"
    wait "$key_helper" 2>/dev/null || true
    wine "$BUILD/bench-programs/benchmark.exe" report "$(winepath -w "$bench")" "$(winepath -w "$out_dir/benchmarks.md")" \
        "$(winepath -w "$bench/chart.mvg")" benchmarks.png "$commit" "${batches[@]}" </dev/null
    stop_wine_and_display
    trap - EXIT
    /usr/bin/convert "mvg:$bench/chart.mvg" "$out_dir/benchmarks.png"
    # The soak (`bench soak`) is run on its own; its last figures close the page.
    if [ -z "$quick" ] && [ -f "$ROOT/docs/soak.md" ]; then
        { echo; cat "$ROOT/docs/soak.md"; } >>"$out_dir/benchmarks.md"
    fi
    cat "$out_dir/benchmarks.md"
}

# `bench soak`: the release in a folder of its own, started as a user starts
# it, under about twenty minutes of use; `bench soak quick` does a hundredth
# of it, written to build/soak-quick/ instead of docs/.
verb_soak() {
    local quick="" out_dir="$ROOT/docs" soak="$BUILD/soak" release="$BUILD/release" commit status=0
    if [ "${1:-}" = quick ]; then
        quick=quick out_dir="$BUILD/soak-quick"
    fi
    mkdir -p "$out_dir"
    build_all
    trap stop_wine_and_display EXIT
    start_xvfb "$BUILD/soak-display"
    make_prefix "$BUILD/soak-prefix"
    start_wineserver
    keep_desktop_alive
    commit=$(measured_commit)
    rm -rf "$soak" && mkdir -p "$soak"
    cp "$release/Hotkey.exe" "$release/HotkeyRC.dll" "$release/HotkeyKeys.exe" "$soak/"
    say "Soak run (load $(cut -d' ' -f1-3 /proc/loadavg))"
    wine "$BUILD/bench-programs/soak.exe" "$(winepath -w "$soak")" "$(winepath -w "$out_dir/soak.md")" "$commit" \
        $quick </dev/null || status=$?
    stop_wine_and_display
    trap - EXIT
    [ -f "$out_dir/soak.md" ] && cat "$out_dir/soak.md"
    return "$status"
}

# ---------------------------------------------------------------- run and stop
# What run started, for the next run and for stop: the display, the prefix
# and the Xvfb it started (empty on the user's own display).
RUN_STATE="$BUILD/run-state"
RUN_PROGRAMS=(Hotkey HotkeyRC HotkeyKeys runcontrol)

load_run_state() {
    [ -f "$RUN_STATE" ] || return 1
    local display prefix xvfb
    { read -r display; read -r prefix; read -r xvfb; } <"$RUN_STATE"
    export DISPLAY="$display" WINEPREFIX="$prefix"
    XVFB_PID="$xvfb"
}

save_run_state() {
    printf '%s\n%s\n%s\n' "$DISPLAY" "$WINEPREFIX" "$XVFB_PID" >"$RUN_STATE"
}

run_display_alive() {
    [ -z "$XVFB_PID" ] || kill -0 "$XVFB_PID" 2>/dev/null
}

# The prefix of earlier runs is kept: the programs' settings live in it.
prepare_run_prefix() {
    export WINEPREFIX="$BUILD/run-prefix"
    [ -f "$WINEPREFIX/system.reg" ] || make_prefix "$WINEPREFIX"
}

run_control() {
    wine "$BUILD/test-programs/runcontrol.exe" "$@" </dev/null >/dev/null 2>&1
}

# Hotkey.exe starts its key source itself. A second start ends at once;
# the running one stays (and its window comes to the front). The arguments go
# to Hotkey.exe.
start_run_programs() {
    local release="$BUILD/release"
    # Detached from this shell and its output, so that it outlives it.
    (cd "$release" && exec setsid wine ./Hotkey.exe "$@") </dev/null >/dev/null 2>&1 &
    run_control front 60 || say "Hotkey.exe did not show its window within 60 s."
}

verb_run() {
    build_targets "${RUN_PROGRAMS[@]}"
    if load_run_state && run_display_alive; then
        say "A run is up on $DISPLAY: bringing Hotkey.exe to the front."
        # A second start only brings the running one forward: its switches
        # would be lost without a word.
        if [ "$#" -gt 0 ]; then
            say "The running Hotkey.exe keeps the switches it was started with: $* does not reach it."
            say "Choose \"Normal hotkeys\" or \"Fn key\" in its tray menu, or run $0 stop, then $0 run $*."
        fi
    else
        [ -f "$RUN_STATE" ] && end_stale_run
        XVFB_PID=""
        if [ -z "${DISPLAY:-}" ]; then
            start_xvfb "$BUILD/run-display"
        fi
        prepare_run_prefix
        save_run_state
        say "Starting Hotkey.exe and its key source on $DISPLAY."
        say "Out of the box the Applications key plays the Fn key; Hotkey.ini keeps the choices of its tray menu."
    fi
    start_run_programs "$@"
    say "The table is $BUILD/release/Hotkey.tbl."
    [ -n "$XVFB_PID" ] && say "Look at it:  import -display $DISPLAY -window root shot.png"
    say "Stop it:     $0 stop    (closes the window, so the table is written)"
}

# The Xvfb of a recorded run is gone, and with it that run's windows.
end_stale_run() {
    load_run_state || return 0
    wineserver -k >/dev/null 2>&1 || true
    rm -f "$RUN_STATE"
}

verb_stop() {
    if ! load_run_state; then
        say "Nothing started by run is up."
        return 0
    fi
    if ! run_display_alive; then
        say "The display of the last run is gone; ending what is left of it."
        end_stale_run
        return 0
    fi
    [ -f "$BUILD/test-programs/runcontrol.exe" ] || build_targets runcontrol
    local closed=0
    run_control close 30 || closed=$?
    if [ "$closed" = 2 ]; then
        say "Hotkey.exe did not end within 30 s (is one of its dialogs open?). Nothing was stopped."
        say "Close it on $DISPLAY and run $0 stop again, or end it at once, losing the changes of this run:"
        say "    WINEPREFIX=$WINEPREFIX wineserver -k"
        return 1
    fi
    [ "$closed" = 0 ] && say "Hotkey.exe closed; its table is written."
    # Its key source ends with it; one started by hand is asked to end.
    (cd "$BUILD/release" && wine ./HotkeyKeys.exe --stop </dev/null >/dev/null 2>&1) || true
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
    fi
    rm -f "$RUN_STATE"
    say "Stopped the key source and Wine${XVFB_PID:+, then the private display $DISPLAY}."
}

# ---------------------------------------------------------------- package
verb_package() {
    build_targets windows_package
    local archive
    archive=$(ls -t "$BUILD"/Hotkey-*-win64.zip | head -n 1)
    say "Wrote $archive"
}

case "${1:-}" in
    run) shift; verb_run "$@" ;;
    stop) verb_stop ;;
    package) verb_package ;;
    test) shift; verb_test "$@" ;;
    bench) shift; verb_bench "$@" ;;
    *) say "usage: $0 run [--normal ...] | stop | package | test [ctest options, e.g. -R e2e] | bench [quick | soak [quick]]"; exit 2 ;;
esac
