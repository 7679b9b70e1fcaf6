#!/usr/bin/env bash
# Records the golden wire traces in tests/traces again, against the simulator
# with a fixed seed. Run it when a change to the wire protocol is meant, then
# review `git diff tests/traces` as part of the change.
#   scripts/regenerate-traces.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j2 --target cli_tests
T4700_REGENERATE_TRACES=1 "$build/tests/cli_tests" --gtest_filter='EveryOperation/GoldenTraceTest.*' --gtest_brief=1
# Check what was written: the program's side must come out the same again.
"$build/tests/cli_tests" --gtest_filter='EveryOperation/GoldenTraceTest.*' --gtest_brief=1
git -C "$root" status --short tests/traces
