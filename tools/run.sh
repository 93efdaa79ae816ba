#!/usr/bin/env bash
# Installs what is missing, builds Quenlow and runs it with the given arguments
# (no ROM argument: the launcher opens).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-deps.sh"
build="$root/build/release"
# Configured once per build folder; ninja configures again by itself when a CMakeLists.txt changed.
if [ ! -f "$build/build.ninja" ]; then
    echo "First build of Quenlow in $build: this takes several minutes (see the README)."
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=OFF
fi
# ninja's own progress line; on an up-to-date build it only says there is nothing to do.
ninja -C "$build" -j "${QUENLOW_JOBS:-$(nproc)}" quenlow
exec "$build/bin/quenlow" "$@"
