#!/usr/bin/env bash
# The Windows stage: installs mingw-w64 and wine if missing, builds the
# `windows` preset (core, simulator, t4700.exe and the core and command-line
# test programs), runs the test programs under wine in a fresh prefix inside
# the build folder, then the Ctrl-C tests in a terminal, walks t4700.exe
# through the simulator, and makes the zip.
# T4700_JOBS: parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${T4700_JOBS:-$(nproc)}
build_dir=build-windows
step() { echo "=== test-windows.sh: $1 ($(date +%T))" >&2; }

step "packages"
scripts/setup.sh --windows

step "build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

step "a fresh wine prefix"
export WINEDEBUG=-all WINEPREFIX="$PWD/$build_dir/wine-prefix"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server and its helper processes for the whole stage, started before the
# tests: a test program that started them would hold ctest's output, and a
# parallel slot, open until they end. The prefix is made once, for the same
# reason and because the tests would race to make it.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 || true

step "test programs under wine"
ctest --preset windows -j "$jobs"

step "Ctrl-C under wine"
# wine gives a program the console that Ctrl-C travels through only in a
# terminal; ctest has none, so there these tests say they were skipped.
# script(1) lends one, and the output goes to a file.
log="$build_dir/interruption.log"
filter="--gtest_filter=InterruptionTest.*"
script -qec "wine $build_dir/tests/cli_tests.exe '$filter' >'$log' 2>&1" /dev/null </dev/null ||
  { cat "$log"; echo "test-windows.sh: the Ctrl-C tests failed" >&2; exit 1; }
grep -q "SKIPPED" "$log" && { cat "$log"; echo "test-windows.sh: the Ctrl-C tests found no console" >&2; exit 1; }
tail -1 "$log"

step "t4700.exe on the simulated unit"
work="$PWD/$build_dir/walkthrough"
rm -rf "$work"
mkdir -p "$work/logs" "$work/unit"
cp "$build_dir/src/cli/t4700.exe" "$work/"
cd "$work"
run() {
  echo "\$ t4700.exe $*"
  wine ./t4700.exe "$@" | tee last.out
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "test-windows.sh: t4700.exe $* failed" >&2; exit 1; }
}
expect() { grep -q -- "$1" last.out || { echo "test-windows.sh: expected '$1' in the output" >&2; exit 1; }; }
sim=(--simulate --sim-state unit)
run "${sim[@]}" info
expect "Устройство T-4700"
run "${sim[@]}" --radio info
expect "CONNECT OK"
expect "Устройство T-4700"
run "${sim[@]}" read-table -o "Таблица.nld"
[ "$(stat -c %s "Таблица.nld")" -eq 716 ] || { echo "test-windows.sh: Таблица.nld is not 716 bytes" >&2; exit 1; }
run "${sim[@]}" write-table "Таблица.nld"
ls backups/*_TProg.nld >/dev/null || { echo "test-windows.sh: no backup beside the program" >&2; exit 1; }
run "${sim[@]}" datalog --dir logs
ls logs/log*.txt >/dev/null || { echo "test-windows.sh: no DataLog files" >&2; exit 1; }
cd - >/dev/null

step "zip"
(cd "$build_dir" && cpack -G ZIP >/dev/null)
zip=$(ls "$build_dir"/t4700-*-windows-x64.zip)
listing=$(cmake -E tar tf "$zip")
for f in t4700.exe README.md LICENSE; do
  grep -q "/$f\$" <<<"$listing" || { echo "test-windows.sh: $zip lacks $f" >&2; exit 1; }
done
echo "$zip"
step done
