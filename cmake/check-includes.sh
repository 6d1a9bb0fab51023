#!/usr/bin/env bash
# Includes point down the layers: a file may include its own folder and the
# folders of lower layers, never a folder above its own. The key source and
# the table tool are programs of their own: they stand on the layers below
# the windows, and nothing but their tests includes them. Prints each
# include that breaks a rule and exits non-zero when there is one.
#   cmake/check-includes.sh [source root]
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
# The other shipped programs, each with the highest layer it may include.
declare -A PROGRAM_REACH=([keysource]=actions [tabletool]=actions)

declare -A LEVEL
for i in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$i]}; do LEVEL[$folder]=$i; done
done

status=0
complain() { echo "$1"; status=1; }
rel() { echo "${1#"$ROOT"/}"; }

# Each "file:line:#include "folder/..."" of a folder's sources, recursively.
includes_of() {
    grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' --include='*.h' --include='*.cpp' \
        "$ROOT/$1" 2>/dev/null || true
}
included_folder() { sed -E 's/.*#include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$1"; }

for folder in "${!LEVEL[@]}" "${!PROGRAM_REACH[@]}"; do
    if [ -n "${LEVEL[$folder]+set}" ]; then
        own=${LEVEL[$folder]}
    else
        own=${LEVEL[${PROGRAM_REACH[$folder]}]}
    fi
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        file=${hit%%:*}
        target=$(included_folder "$hit")
        [ "$target" = "$folder" ] && continue
        if [ -n "${PROGRAM_REACH[$target]+set}" ]; then
            complain "$(rel "$file"): includes $target/, a program of its own"
        elif [ -n "${LEVEL[$target]+set}" ] && [ "${LEVEL[$target]}" -gt "$own" ]; then
            complain "$(rel "$file"): includes $target/, a layer above $folder/"
        fi
    done < <(includes_of "$folder")
done

# What measures may use every layer, but no program's insides: it talks to
# them as a user's programs do.
for folder in bench; do
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        target=$(included_folder "$hit")
        [ -n "${PROGRAM_REACH[$target]+set}" ] && complain "$(rel "${hit%%:*}"): includes $target/, a program of its own"
    done < <(includes_of "$folder")
done

[ "$status" -eq 0 ] && echo "Includes point down the layers; only their tests include keysource/ and tabletool/."
exit "$status"
