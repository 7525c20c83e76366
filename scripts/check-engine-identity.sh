#!/usr/bin/env bash
# Checks that the work tree's engine computes what the engine at REF computes: renders a demo
# session (every track alone, and all tracks linked) with both and prints the RMS of the
# difference per track; fails when one is above LIMIT dBFS. For optimisations, which must not
# change the sound. Usage:
#   scripts/check-engine-identity.sh [REF] [LIMIT]     (defaults: main, -100)
# Needs a build of the work tree (scripts/build.sh); builds REF's render tool in build-identity/.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
ref="${1:-main}"
limit="${2:--100}"
kit="${IDENTITY_KIT:-ForzeeStereo}"
seed="${IDENTITY_SEED:-1}"

work=build-identity
mkdir -p "$work"
# The copy keeps its build folder, so checking the same REF again builds nothing.
mkdir -p "$work/src"
git archive "$ref" | tar -x -C "$work/src"

# Built inside the copy, as ./build is inside the checkout, so the compiler cache hits.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
(
    cd "$work/src"
    export CCACHE_BASEDIR="$PWD"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHOOPVANE_BUILD_HOST_TESTS=OFF "${launcher[@]}" >../build.log 2>&1
    cmake --build build --parallel "$(nproc)" --target hoopvane-render >>../build.log 2>&1
) || { cat "$work/build.log"; exit 2; }
cmake --build build --parallel "$(nproc)" --target hoopvane-render hoopvane-demo-session hoopvane-compare-audio >"$work/build.log" 2>&1 \
    || { cat "$work/build.log"; exit 2; }

build/tools/demo-session/hoopvane-demo-session --out "$work/session" --kit "$kit" --seed "$seed" >/dev/null
tracks=()
while IFS=, read -r track mode position _drum; do
    [[ $track == track ]] && continue
    tracks+=("$work/session/$track.wav:$mode${position:+:$position}")
done <"$work/session/tracks.csv"

render() { # render TOOL OUT: every track alone, then all linked
    local tool=$1 out=$2
    for track in "${tracks[@]}"; do
        "$tool" --out "$out/alone" "$track" >/dev/null 2>&1
    done
    "$tool" --out "$out/linked" "${tracks[@]}" >/dev/null 2>&1
}
render "$work/src/build/tools/render/hoopvane-render" "$work/reference"
render build/tools/render/hoopvane-render "$work/candidate"

# Older render tools gave linked instances random ids, and a linked rendering differed from run
# to run; such a reference is only compared track by track.
compared=(alone)
"$work/src/build/tools/render/hoopvane-render" --out "$work/reference-again" "${tracks[@]}" >/dev/null 2>&1
if cmp -s <(cat "$work/reference/linked"/*.wav) <(cat "$work/reference-again"/*.wav); then
    compared+=(linked)
else
    echo "linked renderings of $ref differ from run to run: compared alone only"
fi

failed=0
for how in "${compared[@]}"; do
    for reference in "$work/reference/$how"/*.wav; do
        name=$(basename "$reference")
        printf '%-7s %-18s ' "$how" "$name"
        build/tools/compare-audio/hoopvane-compare-audio "$reference" "$work/candidate/$how/$name" "$limit" || failed=1
    done
done
((failed == 0)) && echo "identical within $limit dBFS RMS to $ref" || echo "DIFFERENT from $ref (limit $limit dBFS RMS)"
exit "$failed"
