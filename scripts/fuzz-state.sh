#!/usr/bin/env bash
# Fuzzes the saved-state restore for SECONDS seconds (default 60) with libFuzzer, AddressSanitizer
# and UBSan, starting from real saves. Installs Debian's clang and its libFuzzer runtime when
# missing. Findings are written to build-fuzz/findings; the corpus grows in build-fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so a fresh clone elsewhere reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
seconds="${1:-60}"

bash scripts/install-dependencies.sh clang libclang-rt-14-dev

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DHOOPVANE_STATE_FUZZER=ON -DHOOPVANE_BUILD_TESTS=OFF -DHOOPVANE_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target hoopvane_state_fuzzer

fuzzer=build-fuzz/fuzz/hoopvane_state_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/seeds build-fuzz/findings
HOOPVANE_FUZZ_SEED_DIR=build-fuzz/seeds "$fuzzer" -runs=0 build-fuzz/seeds >/dev/null 2>&1

# detect_leaks=0: the framework's singletons live until exit by design.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 "$fuzzer" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus build-fuzz/seeds
