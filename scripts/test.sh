#!/usr/bin/env bash
# Builds everything and runs every test, the end-to-end ones in their own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" test
# Every test must run here: a missing tool stops the configuring, and a test
# that would skip (no root, no tool) fails instead.
export MIMOZA_REQUIRE_ALL=1
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DMIMOZA_CI=ON
cmake --build "$root/build"
cd "$root/build"
ctest --output-on-failure --timeout 600 "$@"
