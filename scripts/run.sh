#!/usr/bin/env bash
# Builds the program and opens its window (in the folder you start it from).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$root/build" --target mimoza-filename
exec "$root/build/app/mimoza-filename"
