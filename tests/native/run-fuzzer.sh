#!/usr/bin/env bash
# Runs the table codec fuzzer from the committed seeds for a bounded time.
#   run-fuzzer.sh FUZZER WORK_DIR [SECONDS [MORE_SEEDS_DIR]]
set -euo pipefail
fuzzer="$1"; work="$2"; seconds="${3:-60}"
seeds="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus"
more_seeds=("${@:4}")
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
# New inputs go to a scratch corpus; the committed seeds stay as they are.
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" "${more_seeds[@]}" 2>"$work/fuzz.log" || {
    tail -n 40 "$work/fuzz.log"
    echo "FAIL: the fuzzer found an input that breaks the table rules or a round trip; see $work/findings"
    exit 1
}
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|^Done' "$work/fuzz.log" || true
echo "no findings in ${seconds}s"
