#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the full suite, then the input-parsing and threaded libraries again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded suites under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-deps.sh"

# QUENLOW_JOBS limits the build and the test run on a shared machine.
jobs=${QUENLOW_JOBS:-$(nproc)}
ctest_args=(--output-on-failure --timeout 600 -j "$jobs")

# Formatting first, before the long build: every tracked source as the repository's .clang-format has it.
format_log=$(mktemp)
trap 'rm -f "$format_log"' EXIT
if ! (cd "$root" && git ls-files -z -- '*.cpp' '*.h' '*.c' |
    xargs -0 -r -n 50 -P "$jobs" clang-format --dry-run -Werror) >"$format_log" 2>&1; then
    echo "Not formatted as .clang-format says (clang-format -i <file> fixes it):" >&2
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/  \1/p' "$format_log" | sort -u >&2
    grep -q 'clang-format-violations' "$format_log" || cat "$format_log" >&2
    exit 1
fi

# Each suite runs in shuffled order, all with one seed so that an order that fails can be repeated:
# QUENLOW_TEST_SEED=<seed> ./tools/test.sh, or GTEST_RANDOM_SEED=<seed> ctest -R <suite> in a build folder.
seed=${QUENLOW_TEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
export GTEST_RANDOM_SEED=$seed
echo "Test order seed: $seed (repeat with QUENLOW_TEST_SEED=$seed)"

# GUI and rendering tests need a display: bring up a private Xvfb when none is set.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }
    done
    # -noreset: the server would otherwise reset whenever its last client leaves, and a test that connects in that
    # moment finds no display.
    Xvfb "$disp" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$format_log"' EXIT
    export DISPLAY="$disp"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.1; done
fi
export LIBGL_ALWAYS_SOFTWARE=1

# Line tables are all that test reports and crash backtraces need; full debug information would double the time
# the build takes.
debug_info=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1")
# Each suite and library is built once per tree here, so larger batches: its shared headers compile a quarter as
# often.
batches=(-DQUENLOW_TEST_UNITY_BATCH_SIZE=32 -DQUENLOW_LIBRARY_UNITY_BATCH_SIZE=32)
# lld links the suites several times as fast as the default linker.
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

main="$root/build/test"
# The benchmarks are built (not run) to keep them compiling; on fewer than four cores they would add a tenth to a
# run that must stay under 45 minutes, and a machine with more cores builds them.
bench=ON
[ "$jobs" -ge 4 ] || bench=OFF
# On fewer than four cores the suites that the sanitizer tree runs (the unit suites) run there only, sanitized; the
# plain tree keeps the display, program and tool tests, which exercise its optimised build. Compiling those suites
# twice would put a two-core run over 45 minutes.
elsewhere=OFF
[ "$jobs" -ge 4 ] || elsewhere=ON
cmake -S "$root" -B "$main" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=ON -DQUENLOW_BUILD_BENCH=$bench \
    -DQUENLOW_SANITIZED_SUITES_ELSEWHERE=$elsewhere -DQUENLOW_WARNINGS_AS_ERRORS=ON "${debug_info[@]}" "${batches[@]}" "${lld[@]}" >/dev/null
cmake --build "$main" --parallel "$jobs"
(cd "$main" && ctest "${ctest_args[@]}")

# With clang the sanitizer tree also makes the fuzz targets (fuzz/), linked against its own libraries, and the
# sanitizer run includes a short fuzz run of each (label fuzz); tools/fuzz.sh runs them longer.
asan="$root/build/asan"
fuzzing=()
# The fuzz runs take wall time, not work: on fewer than four cores they run a quarter as long, or they alone would
# take a third of the sanitizer run.
fuzz_seconds=20
[ "$jobs" -ge 4 ] || fuzz_seconds=5
fuzz_seconds=${QUENLOW_FUZZ_SECONDS:-$fuzz_seconds}
if command -v clang++-14 >/dev/null; then
    fuzzing=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUENLOW_FUZZ=ON
        -DQUENLOW_FUZZ_SECONDS="$fuzz_seconds" "${lld[@]}")
else
    echo "clang++-14 not found: the sanitizer tree is built without the fuzz targets" >&2
fi
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENLOW_BUILD_TESTS=ON -DQUENLOW_SANITIZE=address \
    "${fuzzing[@]}" "${debug_info[@]}" "${batches[@]}" >/dev/null
cmake --build "$asan" --parallel "$jobs" --target sanitized_tests
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest "${ctest_args[@]}" -L sanitize)

# ThreadSanitizer's recommended level, -O1: its tests run fast enough, and it compiles far quicker than -O2.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=ON -DQUENLOW_SANITIZE=thread \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" "${batches[@]}" \
    "${lld[@]}" >/dev/null
cmake --build "$tsan" --parallel "$jobs" --target tsan_tests
(cd "$tsan" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp" ctest "${ctest_args[@]}" -L tsan)
