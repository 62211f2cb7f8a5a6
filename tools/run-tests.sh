#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the whole test suite:
#   1. every test of the normal build (GL tests render headless when no display is set; only
#      the tests that compare a real window with a headless run get a virtual X server)
#   2. the unit, script and command-queue tests again under AddressSanitizer +
#      UndefinedBehaviorSanitizer
#   3. the command-queue tests under ThreadSanitizer
#   4. a short smoke run of every fuzz target (tools/fuzz.sh all 30)
# Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
# No test may hold the run: one that hangs fails after this many seconds. The tests carry the
# same limit themselves (tests/CMakeLists.txt); this covers any that do not.
timeout=${VELORIN_TEST_TIMEOUT:-600}

# A virtual X server for the window tests when there is no display; stopped again on exit.
source tools/virtual-display.sh
trap stop_virtual_display EXIT

status=0
# build <dir> "<targets>" <cmake options...>: only the given targets ("" for everything), so the
# sanitizer trees build just the tests they run.
build() {
    local dir=$1 targets=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    # shellcheck disable=SC2086  # the targets are separate words
    cmake --build "$dir" -j"$jobs" ${targets:+--target $targets}
}

echo "== build and test =="
build build ""
if [ -n "${DISPLAY:-}" ]; then
    (cd build && ctest --output-on-failure --timeout "$timeout" -j"$jobs") || status=1
else
    (cd build && ctest --output-on-failure --timeout "$timeout" -j"$jobs" -LE window) || status=1
    start_virtual_display 90
    (cd build && ctest --output-on-failure --timeout "$timeout" -j"$jobs" -L window) || status=1
    stop_virtual_display
    unset DISPLAY
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit, script and queue tests =="
build build-asan "velorin_unit_tests velorin_script_tests velorin_queue_tests" -DVELORIN_SANITIZE=ON -DVELORIN_BENCH=OFF
# AddressSanitizer's frames are several times larger: the deepest nesting the script parser
# accepts, compiled recursively, needs more than the default 8 MiB of stack there.
(cd build-asan && { ulimit -s 65536 2>/dev/null || true; } &&
    ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --timeout "$timeout" -j"$jobs" -L 'script|unit|queue') || status=1

echo "== ThreadSanitizer: command queue =="
build build-tsan velorin_queue_tests -DVELORIN_TSAN=ON -DVELORIN_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --timeout "$timeout" -L queue) || status=1

echo "== fuzz smoke: every target for ${VELORIN_FUZZ_SECONDS:-30}s =="
tools/fuzz.sh all "${VELORIN_FUZZ_SECONDS:-30}" || status=1

exit $status
