#!/usr/bin/env bash
# Installs what is missing, builds Quenlow and runs it with the given arguments
# (no ROM argument: the launcher).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-deps.sh"
build="$root/build/release"
# The supported dump's SHA-1 comes from the environment when given (see README); a set value stays cached.
sha_arg=()
[ -n "${QUENLOW_ROM_SHA1:-}" ] && sha_arg=(-DQUENLOW_ROM_SHA1="$QUENLOW_ROM_SHA1")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=OFF "${sha_arg[@]}" >/dev/null
cmake --build "$build" --target quenlow
exec "$build/bin/quenlow" "$@"
