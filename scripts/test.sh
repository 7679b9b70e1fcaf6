#!/usr/bin/env bash
# Sets up, builds and runs every test, then the same code under the sanitizers:
#   1. the normal build (GUI included) and every test;
#   2. clang with AddressSanitizer + UndefinedBehaviorSanitizer (preset asan):
#      the core and command-line tests and a replay of the fuzz corpus;
#   3. clang with ThreadSanitizer (preset tsan): the tests that run the link's
#      reader thread (the link and simulator tests, the fault matrix among them);
#   4. a short run of each fuzz target (libFuzzer, from the asan build);
#   5. the Windows build (preset windows, mingw-w64), its test programs under
#      wine (the Ctrl-C tests in a terminal), a walk through t4700.exe on the
#      simulator and the zip (scripts/test-windows.sh, which installs mingw-w64
#      and wine when missing).
# T4700_JOBS: parallel jobs (default: all cores); T4700_FUZZ_SECONDS: fuzzing time per target (default 8);
# T4700_WINDOWS_STAGE=0: leave out stage 5.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${T4700_JOBS:-$(nproc)}
stage() { echo "=== test.sh: $1 ($(date +%T))" >&2; }

stage "normal build, every test"
scripts/setup.sh
build_dir=${T4700_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

for preset in asan tsan; do
  stage "$preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

stage "a short run of each fuzz target"
T4700_JOBS=$jobs scripts/fuzz.sh "${T4700_FUZZ_SECONDS:-8}"

if [ "${T4700_WINDOWS_STAGE:-1}" != 0 ]; then
  stage "the Windows build and its tests under wine"
  T4700_JOBS=$jobs scripts/test-windows.sh
fi
stage done
