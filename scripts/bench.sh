#!/usr/bin/env bash
# Builds the program and its benchmarks in Release (build-bench/), runs them,
# and prints each figure beside its floor measured in the same run: the median
# of per-round ratios over interleaved rounds, with their spread (min to max).
# The benchmarks are not part of the tests. Extra arguments are passed to the
# build tool, e.g. "-j2". As root it also mounts a tmpfs, an ext4 image and a
# FUSE file system for the rename figures (always unmounted at the end); with
# sshfs and FUSE (root or not) it also renames on sshfs to a local
# sftp-server through a relay that delays each direction by 1 ms and 10 ms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

bash "$root/scripts/deps.sh" bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
log="$build/bench.log"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Load average before the run: $load_before"
cmake --build "$build" --target bench "$@" 2>&1 | tee "$log"

cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
cores=$(nproc)
memory=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)

echo
echo "Summary: ratio = median of per-round ratios (spread = min-max over the rounds);"
echo "times are medians, for information: absolute times vary from machine to machine."
awk -F'\t' '
    BEGIN { fmt = "%-95s %10s %10s %6s %12s %7s %4s\n"
            printf fmt, "figure", "measured", "floor", "ratio", "spread", "target", "met" }
    $1 == "RESULT" { printf fmt, $2, $3, $4, $5, $6, $7, $8; n++ }
    END { if (n == 0) { print "no results: see the log above"; exit 1 } }' "$log"
echo
# What the renames ask of sshfs's server, counted in the relay that delays them.
if grep -q '^REQUESTS' "$log"; then
    echo "SFTP requests (counted in the relay):"
    awk -F'\t' '$1 == "REQUESTS" { printf "  %s: %s", $2, $3; if ($4 != "") printf "; %s", $4; printf "\n" }' "$log"
    echo
fi
echo "Machine: $cpu, $cores cores, $memory RAM; $(uname -sr); Qt $qt; commit $commit"
echo "Load average before the run: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
