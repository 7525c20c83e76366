#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each build in its own folder:
#   build-asan  AddressSanitizer and UBSan (float casts included): the whole test suite;
#   build-tsan  ThreadSanitizer: the tests where engines, the registry, the message-thread duties
#               and the editor's timer work run on several threads.
# Any sanitizer report fails the run. Leaks inside the framework's own hosting code are named in
# tests/sanitizers/lsan.supp; nothing of the project's is suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so a fresh clone elsewhere reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
jobs=$(nproc)
suppressions=$PWD/tests/sanitizers

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
configure() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOOPVANE_BUILD_BENCHMARKS=OFF "${launcher[@]}" "$@" >/dev/null
}

# AddressSanitizer + UBSan. The external validators (pluginval, Steinberg's validator) are
# uninstrumented programs that cannot load an instrumented bundle, and the host stress test
# replaces the C library's allocation and lock functions the sanitizers replace themselves: the
# release build runs those.
configure build-asan -DHOOPVANE_ADDRESS_SANITIZER=ON
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS="halt_on_error=1:detect_odr_violation=2:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1" \
LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -E '^vst3\.|Pluginval|^Vst3HostStress$'

# ThreadSanitizer, with the plug-in's shared code so the editor and message-thread tests build.
configure build-tsan -DHOOPVANE_THREAD_SANITIZER=ON -DHOOPVANE_BUILD_HOST_TESTS=OFF
cmake --build build-tsan --parallel "$jobs" --target hoopvane_engine_tests hoopvane_plugin_tests hoopvane_editor_tests
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" \
    -R '^(Concurrency|RegistryConcurrency|MessageThreadDuties|RealtimeSafety|ManagerTest|EditorClicks|EditorTest)\.'
