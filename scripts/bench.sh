#!/usr/bin/env bash
# Builds the program and its benchmarks in Release (build-bench/), runs them,
# and prints each figure beside its physical limit measured in the same run.
# The benchmarks are not part of the tests. Extra arguments are passed to the
# build tool, e.g. "-j2".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

bash "$root/scripts/deps.sh" bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
log="$build/bench.log"
echo "Load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
cmake --build "$build" --target bench "$@" 2>&1 | tee "$log"

cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
cores=$(nproc)
memory=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)

echo
echo "Summary (medians; each limit measured on this machine in the same run)"
awk -F'\t' '
    BEGIN { fmt = "%-60s %12s %12s %7s %7s %4s\n"
            printf fmt, "figure", "measured", "limit", "ratio", "target", "met" }
    $1 == "RESULT" { printf fmt, $2, $3, $4, $5, $6, $7; n++ }
    END { if (n == 0) { print "no results: see the log above"; exit 1 } }' "$log"
echo
echo "Machine: $cpu, $cores cores, $memory RAM; $(uname -sr); Qt $qt"
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
