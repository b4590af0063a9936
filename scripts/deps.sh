#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, once: packages that
# are already there are left alone, so a second run costs one dpkg query.
#
#   deps.sh build   about a dozen packages: the compiler, CMake and Ninja, Qt 6
#                   (Widgets, its platform plugins and Japanese texts), libmount,
#                   ICU and the Japanese fonts the window is drawn with.
#   deps.sh test    the build group and some forty more, for the tests only:
#                   an X server, window managers and xdotool for the end-to-end
#                   tests; the mkfs and check tools and FUSE drivers (ext4,
#                   xfs, btrfs, FAT, exFAT, NTFS, bindfs, sshfs) of the
#                   file-system cases; fcitx5 with Mozc for typing Japanese;
#                   the Orca screen reader and its accessibility bus, and the
#                   AT-SPI client for a screen reader's questions; lintian,
#                   man-db and dpkg-dev for the package test; dark themes; and
#                   the ja_JP.UTF-8 and en_US.UTF-8 locales.
#   deps.sh bench   the build group, and Thunar, Xlib, bindfs, fusepy and
#                   sshfs for the benchmarks.
set -euo pipefail

build_packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools
    qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-noto-cjk
    pkg-config libmount-dev libblkid-dev)
# Qt's own texts in Japanese, loaded at start.
build_packages+=(qt6-translations-l10n)
# ICU's headers: the file order's sort keys are made by the ICU Qt Core is built on.
build_packages+=(libicu-dev)
# Real X server, window manager and input for the end-to-end tests; the
# package and metadata checks (and the Latin face the guide shows code in); the benchmark library; the file systems that the
# rename cases are run on (mkfs tools, FUSE drivers, loop devices), one of
# which a test stops, to stand for a drive that does not answer.
test_packages=(xvfb xauth xdotool openbox x11-utils imagemagick appstream fonts-dejavu-core
    desktop-file-utils dpkg-dev file libbenchmark-dev clang-format icewm python3 locales
    e2fsprogs xfsprogs btrfs-progs dosfstools exfatprogs ntfs-3g fuse3 bindfs fusefat exfat-fuse
    sshfs openssh-sftp-server socat util-linux mount)
# strace kills a batch at each step of the two-step rename (test_kill_steps).
test_packages+=(strace)
# Japanese typed through an input method: fcitx5 with Mozc, its Qt 6 module,
# and a session bus of the test's own.
test_packages+=(fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon)
# A screen reader reading the window: Orca, and the accessibility bus it
# reads the window through (at-spi2-core).
test_packages+=(orca at-spi2-core)
# A FUSE drive of the tests' own that lists its folder slowly (Python, on
# Debian's python3).
test_packages+=(python3-fusepy)
# The package test runs lintian and opens the manual pages.
test_packages+=(lintian man-db)
# A screen reader's questions put over that bus by a test: the AT-SPI client
# library for Python.
test_packages+=(gir1.2-atspi-2.0 python3-gi)
# The locales the file order is checked under, besides C.UTF-8.
test_locales=(en_US.UTF-8 ja_JP.UTF-8)
# Dark desktops for the colour checks: qt6ct's palettes and the Adwaita-Dark style.
test_packages+=(qt6ct adwaita-qt6)

# The benchmarks: Xlib for the start-up probe, an X server, a session bus, and
# Thunar, which the start-up is weighed against;
# locales for the listing in Japanese, e2fsprogs for the ext4 image the rename
# is timed on, bindfs over FUSE 3 for the link-then-unlink way; sshfs, a local
# sftp-server and python3 (the relay that delays their traffic) for renaming
# at a network's pace.
bench_packages=(libx11-dev xvfb dbus thunar locales e2fsprogs fuse3 bindfs sshfs
    openssh-sftp-server python3)
# The drive that answers each request late, for the window's stalls during a
# batch (Python, on Debian's python3).
bench_packages+=(python3-fusepy)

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

# Generates each locale that is not installed yet (locale -a lists them as
# en_US.utf8).
make_locales() {
    local locale sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for locale in "$@"; do
        locale -a | grep -qix "${locale%.UTF-8}.utf8" && continue
        echo "Generating locale $locale"
        "${sudo[@]}" localedef -i "${locale%.UTF-8}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$locale"
    done
}

group=${1:-build}
case "$group" in build|test|bench) echo "deps.sh: checking the $group group (see the top of scripts/deps.sh)";; esac
case "$group" in
    build) install_packages "${build_packages[@]}" ;;
    test)
        install_packages "${build_packages[@]}" "${test_packages[@]}"
        make_locales "${test_locales[@]}"
        ;;
    bench)
        install_packages "${build_packages[@]}" "${bench_packages[@]}"
        make_locales ja_JP.UTF-8 en_US.UTF-8
        ;;
    *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac
