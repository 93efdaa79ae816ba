#!/usr/bin/env bash
# Installs what is missing, builds Quenlow and runs it with the given arguments
# (no ROM argument: the launcher).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quenlow
exec "$build/bin/quenlow" "$@"
