#!/usr/bin/env bash
# Checks every #include "..." of the tree against the allowed directions between folders.
# A folder may include its own files and those of the folders it may use, directly or
# through them; anything else is reported with file, line and the two folders, and the
# script exits 1. Angle-bracket includes (system and third-party headers) are not checked.
#
#   scripts/check-layers.sh [ROOT]     (ROOT defaults to the repository holding this script)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Folder: the folders it uses directly (each one's own uses come with it). Keep in step with
# the library targets in CMakeLists.txt and the table in README.md.
declare -A uses=(
    [engine/core]=""
    [engine/math]=""
    [engine/scene]="engine/core engine/math"
    [engine/input]="engine/core engine/math"
    [engine/tween]="engine/scene"
    [engine/web]="engine/scene"
    [engine/assets]="engine/scene engine/render"
    [engine/render]="engine/scene engine/assets"
    [engine/physics]="engine/assets"
    [engine/ui]="engine/assets engine/input"
    [engine/audio]="engine/assets"
    [engine/device]="engine/scene"
    [engine/nav]="engine/assets"
    [engine/anim]="engine/assets"
    [engine/imgui]="engine/scene engine/input"
    [engine]="engine/physics engine/ui engine/device engine/input engine/tween engine/web engine/nav engine/audio engine/anim engine/imgui"
    [lua]="engine/scene"
    # Script bindings of engine classes (engine/<module>/*_bind.cpp) sit above both.
    [engine-bind]="engine lua"
    [client/core]="engine lua"
    [client/content]="client/core"
    [client/content/packages]="client/content"
    [client/net]="client/core"
    [client/platform]="client/core"
    [client/scripting]="client/content client/net"
    [client/units]="client/scripting"
    [client/audio]="client/scripting"
    [client/combat]="client/units client/audio"
    [client/ui]="client/scripting client/content/packages client/units"
    [client/map]="client/ui"
    [client/minigames]="client/combat client/ui"
    [client/startup]="client/content/packages client/platform client/units client/audio client/combat client/ui client/map client/minigames engine-bind"
    [app]="client/startup"
    [tools]="client/startup"
    [demo]=""
    [tests]="app tools"
    [bench]="tests"
    [fuzz]="tests"
)

# The folder a path belongs to (in $REPLY): the longest table entry it lies in.
declare -A folder_cache=()
folder_of() {
    local dir=${1%/*} best="" key
    if [[ -n ${folder_cache[$dir]+x} ]]; then
        REPLY=${folder_cache[$dir]}
        return
    fi
    for key in "${!uses[@]}"; do
        [[ $key == engine-bind || $key == engine ]] && continue
        if [[ $1 == "$key"/* && ${#key} -gt ${#best} ]]; then best=$key; fi
    done
    if [[ -z $best && $1 == engine/* ]]; then best=engine; fi
    folder_cache[$dir]=$best
    REPLY=$best
}

# Every folder a folder may include, itself included.
declare -A reach=()
closure() {
    local start=$1 seen=" $1 " queue=("$1") f u
    while ((${#queue[@]})); do
        f=${queue[0]}
        queue=("${queue[@]:1}")
        for u in ${uses[$f]-}; do
            if [[ $seen != *" $u "* ]]; then
                seen+="$u "
                queue+=("$u")
            fi
        done
    done
    reach[$start]=$seen
}
for key in "${!uses[@]}"; do closure "$key"; done
# The umbrella folder "engine" stands for every engine folder.
for key in "${!reach[@]}"; do
    if [[ ${reach[$key]} == *" engine "* ]]; then
        for sub in "${!uses[@]}"; do
            [[ $sub == engine/* ]] && reach[$key]+="$sub "
        done
    fi
done

bad=0
checked=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    line=${rest#*:}
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    inc=${BASH_REMATCH[1]}
    checked=$((checked + 1))
    folder_of "$file"
    from=$REPLY
    [[ -z $from ]] && continue
    if [[ $from == engine/* && $file == *_bind.* ]]; then from=engine-bind; fi
    # A name beside the including file is its own folder's.
    if [[ -e ${file%/*}/$inc ]]; then continue; fi
    folder_of "$inc"
    to=$REPLY
    if [[ -z $to ]]; then
        # Test support headers are found through the tests folder.
        if [[ -e tests/$inc && ${reach[$from]} == *" tests "* ]]; then continue; fi
        echo "$file:$lineno: #include \"$inc\": no such file in the tree's folders" >&2
        bad=1
        continue
    fi
    if [[ $to == "$from" || ${reach[$from]} == *" $to "* ]]; then continue; fi
    echo "$file:$lineno: $from may not include $to (\"$inc\")" >&2
    bad=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inc' \
    engine lua client app tools tests bench fuzz demo 2>/dev/null)

if ((bad)); then
    echo "check-layers: wrong-way includes found (allowed directions: scripts/check-layers.sh)" >&2
    exit 1
fi
echo "check-layers: $checked includes follow the allowed directions"
