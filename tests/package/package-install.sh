#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its metadata and
# contents, unpacks it into a private root and starts the unpacked program on
# a private X server until its main window shows up.
#
# usage: package-install.sh <cpack> <CPackConfig.cmake>
set -euo pipefail

cpack=$1
config=$2
readonly skip=77

for tool in dpkg dpkg-deb dpkg-shlibdeps file readelf Xvfb xdotool xprop; do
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
for want in libqt6widgets6 fonts-ipafont-gothic "$xcb_owner"; do
    grep -qxF "$want" <<<"$dep_names" || fail "Depends lacks $want"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in \
    ./usr/bin/mimoza-filename \
    ./usr/share/applications/mimoza-filename.desktop \
    ./usr/share/metainfo/io.github.mimoza_filename.mimoza_filename.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/32x32/apps/mimoza-filename.png \
    ./usr/share/icons/hicolor/48x48/apps/mimoza-filename.png; do
    grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qvx '\./'; then
    fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' | tr '\n' ' ')"
fi
grep -q '^\./usr/local/' <<<"$contents" && fail "files under /usr/local"

# --- unpack -------------------------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
app=$root/usr/bin/mimoza-filename
[ -x "$app" ] || fail "$app is not executable"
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

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
# Only what a desktop session would give the program: nothing that points
# back into the build tree, and no session bus of the person running tests.
env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" \
    "$app" >"$work/app.log" 2>&1 &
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
