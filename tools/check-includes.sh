#!/usr/bin/env bash
# Includes point down the layers: a file may include its own folder and the
# folders of lower layers, never a folder above its own. Prints each include
# that points up and exits non-zero when there is one.
#   tools/check-includes.sh [source root]
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# Lowest first; folders on one line share a layer. resources/ holds data
# that any layer may name.
LAYERS=(
    "platform"
    "table"
    "actions"
    "MessageUnit EditHotkeyUnit Hotkey"
    "app"
)

declare -A LEVEL
for i in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$i]}; do LEVEL[$folder]=$i; done
done

status=0
for folder in "${!LEVEL[@]}"; do
    own=${LEVEL[$folder]}
    while IFS= read -r hit; do
        file=${hit%%:*}
        target=$(sed -E 's/.*#include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$hit")
        [ -n "${LEVEL[$target]+set}" ] || continue
        if [ "${LEVEL[$target]}" -gt "$own" ]; then
            echo "${file#"$ROOT"/}: includes $target/, a layer above $folder/"
            status=1
        fi
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$ROOT/$folder"/*.h "$ROOT/$folder"/*.cpp 2>/dev/null || true)
done
[ "$status" -eq 0 ] && echo "Includes point down the layers."
exit "$status"
