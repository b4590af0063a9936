#!/usr/bin/env bash
# Builds everything and runs every test, the end-to-end ones in their own Xvfb;
# then the tests that need no package installed once more under sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" test
# Every test must run here: a missing tool stops the configuring, and a test
# that would skip (no root, no tool) fails instead.
export MIMOZA_REQUIRE_ALL=1
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DMIMOZA_CI=ON
cmake --build "$root/build"
(cd "$root/build" && ctest --output-on-failure --timeout 600 "$@")
# The tests that need no package installed (unit, widget, stopped drive, file
# systems) once more, built with AddressSanitizer, leak detection and
# UndefinedBehaviorSanitizer (the preset asan, in build-asan): any report
# stops the test that meets it, and the run fails.
cd "$root"
cmake --preset asan -DMIMOZA_CI=ON
cmake --build --preset asan
ctest --preset asan "$@"
