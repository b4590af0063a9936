#!/usr/bin/env bash
# Builds the program and opens its window.
#   ./scripts/run.sh           on a folder of sample files made for this run
#   ./scripts/run.sh FOLDER    on FOLDER
# The window lists the files of the folder it starts in, and one click renames
# them all: so without a folder it starts in a throwaway one, never in the
# checkout or wherever the command was typed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
    folder=$(cd "$1" && pwd)
else
    folder=$(mktemp -d "${TMPDIR:-/tmp}/mimoza-sample.XXXXXX")
    for name in photo1.jpg photo2.jpg memo.txt 日記.txt; do
        printf 'sample file %s\n' "$name" >"$folder/$name"
    done
    echo "Sample folder for this run: $folder"
fi
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$root/build" --target mimoza-filename
cd "$folder"
exec "$root/build/app/mimoza-filename"
