#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so a fresh clone elsewhere reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

bash scripts/install-dependencies.sh
bash scripts/build.sh

# The suite again under AddressSanitizer + UBSan, and the multi-threaded tests under ThreadSanitizer.
bash scripts/sanitize.sh

# A one-minute smoke run of the state fuzzer, when the run has time left for its build (CI stops
# a run after 90 minutes; with an empty compiler cache the builds above take most of an hour on
# two cores, the fuzzer's own about ten minutes).
fuzz_budget_seconds=$((60 * 60))
if ((SECONDS < fuzz_budget_seconds)); then
    bash scripts/fuzz-state.sh 60
else
    echo "state fuzzer smoke run skipped: ${SECONDS} s have passed, more than ${fuzz_budget_seconds} s"
fi

ctest --test-dir build --output-on-failure --parallel "$(nproc)"
