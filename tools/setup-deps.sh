#!/usr/bin/env bash
# Installs every Debian 12 package that building and testing Quenlow needs.
# Idempotent: does nothing when everything is already present.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git clang-format
    clang-14 libclang-rt-14-dev lld
    libsdl2-dev libx11-dev libxdamage-dev libxtst-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libzip-dev zlib1g-dev libbz2-dev libtinyxml2-dev
    libepoxy-dev libxxhash-dev libssl-dev liblz4-dev
    libvulkan-dev libvulkan-volk-dev glslang-dev glslang-tools spirv-tools mesa-vulkan-drivers
    xvfb xauth xfonts-base
    libimgui-dev libstb-dev fonts-font-awesome libgl-dev
    unifont fonts-motoya-l-maruberi fonts-noto-cjk fonttools
    libjpeg62-turbo-dev
)

# This runs before every build. Nothing changed in the package database or this list since the last check that
# found everything: nothing to ask (the shell compares the times itself).
here=${BASH_SOURCE[0]%/*}
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
stamp="$here/../build/.packages-checked"
if [ -f "$stamp" ] && [ "$stamp" -nt /var/lib/dpkg/status ] && [ "$stamp" -nt "${BASH_SOURCE[0]}" ]; then
    exit 0
fi

# One query for all of them, read by the shell itself.
declare -A installed=()
while IFS=$'\t' read -r name status; do
    [ "$status" = "install ok installed" ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    mkdir -p "${stamp%/*}" && : >"$stamp"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo: need ${missing[*]}" >&2; exit 1; }
    SUDO=sudo
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
