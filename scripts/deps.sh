#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, once: packages that
# are already there are left alone, so a second run costs one dpkg query.
set -euo pipefail

build_packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools
    qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-noto-cjk)
# Real X server, window manager and input for the end-to-end tests; the
# package and metadata checks; the benchmark library.
test_packages=(xvfb xauth xdotool openbox x11-utils imagemagick appstream
    desktop-file-utils dpkg-dev file libbenchmark-dev clang-format icewm python3)

# The benchmarks: Xlib for the start-up probe, an X server, a session bus, and
# Thunar, which the start-up is weighed against;
# locales for the listing in Japanese, e2fsprogs for the ext4 image the rename
# is timed on, bindfs over FUSE 3 for the link-then-unlink way.
bench_packages=(libx11-dev xvfb dbus thunar locales e2fsprogs fuse3 bindfs)

missing_from() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' \
            || printf '%s\n' "$p"
    done
}

install_packages() {
    local missing
    mapfile -t missing < <(missing_from "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Generates the locales the benchmarks run in, when they are missing.
generate_locales() {
    local wanted=(ja_JP.UTF-8 en_US.UTF-8) missing=() l
    for l in "${wanted[@]}"; do
        locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing+=("$l")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for l in "${missing[@]}"; do
        "${sudo[@]}" sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${sudo[@]}" locale-gen
}

case "${1:-build}" in
    build) install_packages "${build_packages[@]}" ;;
    test) install_packages "${build_packages[@]}" "${test_packages[@]}" ;;
    bench)
        install_packages "${build_packages[@]}" "${bench_packages[@]}"
        generate_locales
        ;;
    *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac
