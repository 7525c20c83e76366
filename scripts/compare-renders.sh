#!/usr/bin/env bash
# Scores demo sessions rendered two ways: every track in a run of its own (no instance to link
# with) and all tracks in one run (linked, as in a host). Usage:
#   scripts/compare-renders.sh [KIT:SEED ...]      (default: ForzeeStereo:1)
# Needs a build (scripts/build.sh); writes to demo/compare/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools=build/tools
out=demo/compare
sessions=("$@")
((${#sessions[@]} > 0)) || sessions=("ForzeeStereo:1")

for session in "${sessions[@]}"; do
    kit=${session%:*}
    seed=${session##*:}
    dir="$out/${kit// /_}-$seed"
    "$tools/demo-session/hoopvane-demo-session" --out "$dir/session" --kit "$kit" --seed "$seed" >/dev/null

    tracks=()
    while IFS=, read -r track mode position _drum; do
        [[ $track == track ]] && continue
        tracks+=("$dir/session/$track.wav:$mode${position:+:$position}")
    done <"$dir/session/tracks.csv"

    for track in "${tracks[@]}"; do
        "$tools/render/hoopvane-render" --out "$dir/alone" "$track" >/dev/null 2>&1
    done
    "$tools/render/hoopvane-render" --out "$dir/linked" "${tracks[@]}" 2>/dev/null >"$dir/linked.txt"

    for how in alone linked; do
        echo
        echo "== $kit, seed $seed, tracks $how"
        [[ $how == linked ]] && grep -E "bleed profiles|locked|  .* \+ " "$dir/linked.txt" || true
        "$tools/score/hoopvane-score" --session "$dir/session" --rendered "$dir/$how" | grep -v "^PNG"
    done
done
