#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds into ./build. Cheap when everything is already there.
# Usage: scripts/setup.sh [extra cmake arguments]
#        scripts/setup.sh --windows   only the packages of the Windows build and its
#                                     tests (mingw-w64, wine), no build
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and its runtime libraries build the fuzz targets with libFuzzer.
# ccache: the build compiles through it when it is there.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libhidapi-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev xvfb xauth fonts-dejavu-core clang libclang-rt-dev ccache)
apt_options=()
windows_only=false
if [ "${1:-}" = "--windows" ]; then
  # GoogleTest's sources and CLI11's headers come from the normal packages.
  packages=(cmake ninja-build libgtest-dev libcli11-dev g++-mingw-w64-x86-64-posix wine wine64 ccache)
  apt_options=(--no-install-recommends)
  windows_only=true
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -q "${apt_options[@]}" "${missing[@]}" ||
    { "${sudo_cmd[@]}" apt-get update -q && "${sudo_cmd[@]}" apt-get install -y -q "${apt_options[@]}" "${missing[@]}"; }
fi
"$windows_only" && exit 0

build_dir=${T4700_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja "$@"
elif [ $# -gt 0 ]; then
  cmake "$build_dir" "$@"
fi
cmake --build "$build_dir" -j "$(nproc)"
