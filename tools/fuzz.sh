#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/) for longer than the test command does, on their corpora.
#   tools/fuzz.sh [seconds per target, default 600] [target ...]     e.g. tools/fuzz.sh 3600 translator shardel
# QUENLOW_JOBS targets run at once (default: half the cores). Needs clang (tools/setup-deps.sh installs it).
# New inputs collect in build/asan/fuzz-runs/<area>/corpus; a crash leaves its input beside it. Copy such an
# input into fuzz/<area>/corpus/ (any name not starting with "seed-") once it is mended: the replay test keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
jobs=${QUENLOW_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

command -v clang++-14 >/dev/null || { echo "clang++-14 not found: run tools/setup-deps.sh" >&2; exit 1; }
# The test command's sanitizer tree, configured as it configures it.
tree="$root/build/asan"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENLOW_BUILD_TESTS=ON -DQUENLOW_SANITIZE=address \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUENLOW_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" >/dev/null
cmake --build "$tree" --parallel "$jobs" --target fuzz_targets

areas=("$@")
if [ ${#areas[@]} -eq 0 ]; then
    for dir in "$root"/fuzz/*/; do
        [ -d "$dir/corpus" ] && areas+=("$(basename "$dir")")
    done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_one() {
    local area=$1 seconds=$2 root=$3 tree=$4
    local scratch="$tree/fuzz-runs/$area" options=()
    mkdir -p "$scratch/corpus"
    # The test run's options, written by fuzz/CMakeLists.txt: the limits, the dictionary and the format's full size.
    mapfile -t options <"$scratch/options"
    if "$tree/bin/${area}_fuzz" "${options[@]}" \
        -max_total_time="$seconds" -artifact_prefix="$scratch/" "$scratch/corpus" "$root/fuzz/$area/corpus" \
        >"$scratch/log.txt" 2>&1; then
        echo "$area: $(grep -m1 'stat::number_of_executed_units' "$scratch/log.txt" | awk '{print $2}') runs in" \
            "${seconds} s, nothing found"
    else
        echo "$area: FOUND A FAULT, see $scratch/log.txt" >&2
        return 1
    fi
}
export -f run_one
printf '%s\n' "${areas[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$root" "$tree"
