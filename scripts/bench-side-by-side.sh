#!/usr/bin/env bash
# Hoopvane's VST3 against LSP Gate Mono (LV2) in one process: builds bench/hoopvane_side_by_side,
# runs it RUNS times (3) and prints the median of the runs' medians, then counts the instructions
# per sample of each under callgrind, which do not move with the load of a shared machine.
#
# Counting: the program processes one plug-in alone and calls every measured block through
# processCountedBlock; callgrind collects only inside it (--collect-atstart=no
# --toggle-collect), so loading, learning and the warm-up blocks are not counted. The total
# divided by the samples processed is the figure. With --profile it also prints callgrind's
# ten most expensive functions (own cost) of Hoopvane's block at 512 samples.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

runs="${RUNS:-3}"
seconds="${SECONDS_PER_RUN:-20}"
counted_seconds="${COUNTED_SECONDS:-1}"
profile=false
[[ "${1:-}" == "--profile" ]] && profile=true

[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target hoopvane_side_by_side -j2 >/dev/null
program="$PWD/build/bench/hoopvane_side_by_side"
command -v valgrind >/dev/null || { echo "valgrind is missing: scripts/install-dependencies.sh installs it" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== thread CPU time, round-robin one block each, $runs runs of ${seconds} s of audio"
for ((run = 1; run <= runs; ++run)); do
    "$program" --seconds "$seconds" | tee "$work/run$run.txt"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for block in 64 512; do
    lines=$(grep -h "^block $block:" "$work"/run*.txt)
    hoopvane=$(sed -E 's/.*Hoopvane ([0-9.]+) ns.*/\1/' <<<"$lines" | median)
    gate=$(sed -E 's/.*Mono ([0-9.]+) ns.*/\1/' <<<"$lines" | median)
    ratio=$(sed -E 's/.*ratio ([0-9.]+).*/\1/' <<<"$lines" | median)
    echo "median of $runs runs, block $block: Hoopvane $hoopvane ns/sample, LSP Gate Mono $gate ns/sample, ratio $ratio"
done

echo "== callgrind instructions per sample (${counted_seconds} s of audio counted)"
declare -A counts
for block in 64 512; do
    for plugin in hoopvane gate; do
        out="$work/$plugin-$block.callgrind"
        samples=$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
                      --toggle-collect='*processCountedBlock*' \
                      "$program" --only "$plugin" --block "$block" --seconds "$counted_seconds" 2>/dev/null |
                  sed -nE 's/^counted samples ([0-9]+)/\1/p')
        total=$(sed -nE 's/^totals: ([0-9]+)/\1/p' "$out")
        counts[$plugin-$block]=$((total / samples))
    done
    echo "block $block: Hoopvane ${counts[hoopvane-$block]} instructions/sample, LSP Gate Mono ${counts[gate-$block]}," \
         "ratio $(awk -v h="${counts[hoopvane-$block]}" -v g="${counts[gate-$block]}" 'BEGIN { printf "%.1f", h / g }')"
done

if $profile; then
    echo "== Hoopvane's block at 512 samples: the ten most expensive functions (own instructions)"
    callgrind_annotate --inclusive=no "$work/hoopvane-512.callgrind" 2>/dev/null |
        grep -E '^ *[0-9,]+ \( *[0-9.]+%\)  ' | grep -v 'PROGRAM TOTALS' | head -10 |
        sed -E 's/ \[[^]]*\]$//'
fi
