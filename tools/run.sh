#!/usr/bin/env bash
# Installs what is missing, builds Quenlow and runs it with the given arguments
# (no ROM argument: the window says how to start one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-deps.sh"
build="$root/build/release"
# The supported dump's SHA-1 comes from the environment when given (see README); the build's cache keeps it, so the
# configure step runs only for a new build folder or a new value. Ninja configures again by itself when a
# CMakeLists.txt changed.
cached_sha1=""
if [ -f "$build/CMakeCache.txt" ]; then
    cached_sha1=$(sed -n 's/^QUENLOW_ROM_SHA1:STRING=//p' "$build/CMakeCache.txt")
fi
if [ ! -f "$build/build.ninja" ] || { [ -n "${QUENLOW_ROM_SHA1:-}" ] && [ "$QUENLOW_ROM_SHA1" != "$cached_sha1" ]; }; then
    sha_arg=()
    [ -n "${QUENLOW_ROM_SHA1:-}" ] && sha_arg=(-DQUENLOW_ROM_SHA1="$QUENLOW_ROM_SHA1")
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=OFF \
        "${sha_arg[@]}" >/dev/null
fi
ninja -C "$build" -j "${QUENLOW_JOBS:-$(nproc)}" --quiet quenlow
exec "$build/bin/quenlow" "$@"
