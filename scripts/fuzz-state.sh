#!/usr/bin/env bash
# Fuzzes the saved-state restore for SECONDS seconds (default 60) with libFuzzer, AddressSanitizer
# and UBSan, starting from real saves and from the inputs that once crashed it (kept as regression
# inputs in tests/plugin/state/fuzz-regressions, which the plug-in tests restore too). Installs
# Debian's clang and its libFuzzer runtime when missing. The corpus grows in build-fuzz/corpus; a
# new finding is written to build-fuzz/findings and copied into the regression folder, to commit
# with its fix.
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

regressions=tests/plugin/state/fuzz-regressions
status=0
# The framework's singletons live until exit by design: the suppression file names them.
ASAN_OPTIONS=detect_odr_violation=2 LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1 "$fuzzer" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus build-fuzz/seeds "$regressions" || status=$?

for finding in build-fuzz/findings/*; do
    [[ -f $finding ]] || continue
    cp -n "$finding" "$regressions/"
    echo "kept $finding as a regression input in $regressions (commit it with the fix)"
done
exit "$status"
