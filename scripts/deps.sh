#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, once: packages that
# are already there are left alone, so a second run costs one dpkg query.
set -euo pipefail

build_packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools
    qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-noto-cjk)
# Qt's own texts in Japanese, loaded at start.
build_packages+=(qt6-translations-l10n)
# Real X server, window manager and input for the end-to-end tests; the
# package and metadata checks; the benchmark library.
test_packages=(xvfb xauth xdotool openbox x11-utils imagemagick appstream
    desktop-file-utils dpkg-dev file libbenchmark-dev clang-format icewm python3)
# Dark desktops for the colour checks: qt6ct's palettes and the Adwaita-Dark style.
test_packages+=(qt6ct adwaita-qt6)

# The benchmarks: the benchmark library, Xlib for the start-up probe, an X
# server, a session bus, and Thunar, which the start-up is weighed against.
bench_packages=(libbenchmark-dev libx11-dev xvfb dbus thunar)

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

case "${1:-build}" in
    build) install_packages "${build_packages[@]}" ;;
    test) install_packages "${build_packages[@]}" "${test_packages[@]}" ;;
    bench) install_packages "${build_packages[@]}" "${bench_packages[@]}" ;;
    *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac
