#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its metadata and
# contents, runs lintian on it (no tag allowed), unpacks it into a private
# root, checks the documents it carries and starts the unpacked program on a
# private X server until its main window shows up.
#
# usage: package-install.sh <cpack> <CPackConfig.cmake>
set -euo pipefail

cpack=$1
config=$2
readonly skip=77

for tool in dpkg dpkg-deb dpkg-shlibdeps file readelf Xvfb xdotool xprop lintian man lexgrog gzip \
    desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then
        # CI runs everything (MIMOZA_REQUIRE_ALL=1): there a missing tool fails.
        if [ "${MIMOZA_REQUIRE_ALL:-0}" = 1 ]; then
            echo "FAIL: $tool not found (scripts/deps.sh test installs it)" >&2
            exit 1
        fi
        echo "SKIP: $tool not found (scripts/deps.sh test installs it)"
        exit $skip
    fi
done

expected_title="ミモザ File Name　   Ver 5.1$(printf '%30s' '')By Kelmori    Orvenna"

work=$(mktemp -d "${TMPDIR:-/tmp}/mimoza-package.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
    local pid
    for pid in $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $app_pid $xvfb_pid; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command every 0.1 s for at most $1 seconds.
poll() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# --- build --------------------------------------------------------------
if ! "$cpack" -G DEB -B "$work/out" --config "$config" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack did not build the package"
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || fail "expected one .deb, got: ${debs[*]:-none}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "mimoza-filename_5.1_${arch}.deb" ] \
    || fail "unexpected file name $(basename "$deb")"
echo "built $(basename "$deb")"

# --- metadata -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mimoza-filename ] || fail "Package: $(field Package)"
[ "$(field Version)" = 5.1 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"

depends=$(field Depends)
echo "Depends: $depends"
# Bare package names, one a line: versions and alternatives stripped.
dep_names=$(tr ',|' '\n\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/[[:space:]]//g' -e '/^$/d')
# The X11 platform plugin is loaded at run time; whichever package owns it
# here must be a direct dependency.
xcb_owner=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' | head -n1 | cut -d: -f1)
[ -n "$xcb_owner" ] || fail "no installed package owns libqxcb.so"
# Qt's Japanese translations are loaded at start; the Wayland plugin is
# only wanted on Wayland desktops.
for want in libqt6widgets6 fonts-ipafont-gothic qt6-translations-l10n "$xcb_owner"; do
    grep -qxF "$want" <<<"$dep_names" || fail "Depends lacks $want"
done
recommends=$(field Recommends)
grep -qE '(^|, )qt6-wayland(,|$| )' <<<"$recommends" || fail "Recommends lacks qt6-wayland: [$recommends]"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in \
    ./usr/bin/mimoza-filename \
    ./usr/share/applications/mimoza-filename.desktop \
    ./usr/share/metainfo/io.github.mimoza_filename.mimoza_filename.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/32x32/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/48x48/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/64x64/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/128x128/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/256x256/apps/mimoza-filename.png \
    ./usr/share/doc/mimoza-filename/copyright \
    ./usr/share/doc/mimoza-filename/changelog.gz \
    ./usr/share/doc/mimoza-filename/guide/index.html \
    ./usr/share/doc/mimoza-filename/guide/window.png \
    ./usr/share/doc-base/mimoza-filename-guide \
    ./usr/share/lintian/overrides/mimoza-filename \
    ./usr/share/man/man1/mimoza-filename.1.gz \
    ./usr/share/man/ja/man1/mimoza-filename.1.gz; do
    grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qvx '\./'; then
    fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' | tr '\n' ' ')"
fi
grep -q '^\./usr/local/' <<<"$contents" && fail "files under /usr/local"

# --- lintian ------------------------------------------------------------
# No tag at all, the informational ones included.
lintian -I --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -Eq '^[A-Z]: ' "$work/lintian.log"; then
    fail "lintian reports tags"
fi

# --- unpack -------------------------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"

# --- documents ----------------------------------------------------------
# Each size of icon is a PNG of that size.
for size in 16 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/mimoza-filename.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size," \
        || fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
done
# Both manual pages open, name the program and say it takes no options.
for page in "$root/usr/share/man/man1/mimoza-filename.1.gz" \
    "$root/usr/share/man/ja/man1/mimoza-filename.1.gz"; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1) || fail "man cannot show $page: $text"
    grep -q 'mimoza-filename' <<<"$text" || fail "$page does not name the program"
done
LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/mimoza-filename.1.gz" 2>/dev/null \
    | grep -q 'takes no options' || fail "the English manual page does not say it takes no options"
LC_ALL=C.UTF-8 man -l "$root/usr/share/man/ja/man1/mimoza-filename.1.gz" 2>/dev/null \
    | grep -q 'オプションも引数も受け取りません' || fail "the Japanese manual page does not say it takes no options"
# Japanese has no blanks between words: the Japanese page, as a Japanese
# desktop shows it and as whatis gives its one line, has none between two
# Japanese characters (kept formatting, so that man does not turn the
# ideographic spaces of 「変　　換」 into blanks).
japanese='[\p{Han}\p{Hiragana}\p{Katakana}\x{3001}-\x{303F}\x{FF01}-\x{FF60}]'
ja_page=$root/usr/share/man/ja/man1/mimoza-filename.1.gz
ja_text=$(LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING=1 man -l "$ja_page" \
    2>/dev/null | sed 's/.\x08//g')
ja_whatis=$(LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 lexgrog "$ja_page" 2>&1)
for shown in "$ja_text" "$ja_whatis"; do
    stray=$(LC_ALL=C.UTF-8 grep -P "$japanese +$japanese" <<<"$shown" || true)
    [ -z "$stray" ] || fail "blanks inside Japanese text in the Japanese manual page: $stray"
done
grep -q 'ファイル名の先頭に同じ接頭辞を付ける' <<<"$ja_whatis" \
    || fail "whatis line of the Japanese manual page: $ja_whatis"
# The guide as installed: its picture is the window, its links resolve.
guide_check=$(dirname "$0")/../../data/guide/check-guide.py
if command -v python3 >/dev/null; then
    python3 "$guide_check" "$root/usr/share/doc/mimoza-filename/guide" \
        || fail "the installed guide does not hold"
fi
# The desktop entry's Help action opens the guide that the package installs.
entry=$root/usr/share/applications/mimoza-filename.desktop
desktop-file-validate "$entry" || fail "the installed desktop entry does not validate"
help_exec=$(sed -n '/^\[Desktop Action Help\]/,/^\[/s/^Exec=//p' "$entry")
[ "$help_exec" = "xdg-open /usr/share/doc/mimoza-filename/guide/index.html" ] \
    || fail "the Help action runs [$help_exec]"
[ -f "$root${help_exec#xdg-open }" ] || fail "the Help action opens a file the package lacks"
grep -qE '(^|, )xdg-utils(,|$| )' <<<"$recommends" || fail "Recommends lacks xdg-utils: [$recommends]"
app=$root/usr/bin/mimoza-filename
[ -x "$app" ] || fail "$app is not executable"
# Debian's hardening, which lintian does not look for in full: the stack
# protector besides full RELRO with immediate binding.
# (Read whole first: grep -q would stop readelf mid-way, which pipefail reports.)
dynamic=$(readelf -d "$app")
headers=$(readelf -lW "$app")
symbols=$(readelf --dyn-syms -W "$app")
grep -Eq '\(FLAGS(_1)?\).*\bNOW\b' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q 'GNU_RELRO' <<<"$headers" || fail "the program has no RELRO segment"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
# A run path into the build tree would let the run below pass with
# libraries that the package does not carry.
if readelf -d "$app" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    fail "installed program keeps a run path: $(readelf -d "$app" | grep -E 'RPATH|RUNPATH')"
fi

# --- run ----------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb exited"; }
    grep -q '^[0-9][0-9]*$' "$work/display"
}
poll 20 display_ready || fail "Xvfb reported no display"
display=:$(head -n1 "$work/display")
echo "Xvfb on $display"

mkdir -p "$work/home" "$work/runtime" "$work/start"
chmod 700 "$work/runtime"
# Only what a desktop session would give the program: nothing that points
# back into the build tree, and no session bus of the person running tests.
# It starts in a folder of its own: the program opens its working folder.
(cd "$work/start" && exec env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" \
    "$app") >"$work/app.log" 2>&1 &
app_pid=$!

title_of() {
    # xprop prints:  _NET_WM_NAME(UTF8_STRING) = "<title>"
    LC_ALL=C.UTF-8 DISPLAY=$display xprop -id "$1" _NET_WM_NAME 2>/dev/null \
        | sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}
window_shown() {
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "program exited early"; }
    local id
    for id in $(DISPLAY=$display xdotool search --onlyvisible --name 'Kelmori' 2>/dev/null); do
        if [ "$(title_of "$id")" = "$expected_title" ]; then
            window=$id
            return 0
        fi
    done
    return 1
}
window=
if ! poll 60 window_shown; then
    echo "visible windows and titles:" >&2
    for id in $(DISPLAY=$display xdotool search --onlyvisible --name '.' 2>/dev/null); do
        printf '  %s [%s]\n' "$id" "$(title_of "$id")" >&2
    done
    cat "$work/app.log" >&2
    fail "no mapped window titled [$expected_title]"
fi
echo "window $window mapped with the expected title"
echo PASS
