#!/usr/bin/env bash
# Mounts real file systems (loop images of ext4, xfs and btrfs; tmpfs; bindfs;
# sshfs served by a local sftp-server; ntfs-3g on an mkntfs image; fusefat and
# exfat-fuse) in a private folder, runs the rename cases on each of them, and
# unmounts everything again, also when the cases fail or the script is stopped.
# Usage: run_filesystems.sh TEST-BINARY. Exit 77 (skipped) where it cannot
# mount: not root, or no FUSE device; exit 1 instead with MIMOZA_REQUIRE_ALL=1.
set -uo pipefail
binary=$1
skip=77

skip() {
    printf '\n*** SKIPPED: the file-system test did not run: %s ***\n\n' "$1" >&2
    # Under the test command every test must really run.
    [ "${MIMOZA_REQUIRE_ALL:-0}" = 1 ] && exit 1
    exit $skip
}
[ "$(id -u)" -eq 0 ] || skip "it mounts file systems and needs root"
[ -c /dev/fuse ] || skip "there is no FUSE device (/dev/fuse)"
[ -e /dev/loop-control ] || skip "there are no loop devices (/dev/loop-control)"

missing=()
for tool in mkfs.ext4 mkfs.xfs mkfs.btrfs mkntfs mkfs.vfat mkfs.exfat bindfs ntfs-3g fusefat \
    mount.exfat-fuse fusermount losetup sshfs socat /usr/lib/openssh/sftp-server \
    e2fsck xfs_repair btrfs ntfsfix; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing tools: ${missing[*]} (scripts/deps.sh test installs them)" >&2
    exit 1
fi

work=$(mktemp -d /tmp/mimoza-fs.XXXXXX)
mounted=() # mount points, in mounting order
loops=()

cleanup() {
    local i point
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        point=${mounted[i]}
        umount "$point" 2>/dev/null || fusermount -u "$point" 2>/dev/null \
            || umount -l "$point" 2>/dev/null || fusermount -uz "$point" 2>/dev/null \
            || echo "could not unmount $point" >&2
    done
    # Anything the cases mounted themselves and left behind.
    awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r point; do
            umount -l "$point" 2>/dev/null || echo "could not unmount $point" >&2
        done
    for loop in "${loops[@]}"; do
        losetup -d "$loop" 2>/dev/null || echo "could not detach $loop" >&2
    done
    # Only when nothing is mounted below it any more.
    if ! grep -q " $work/" /proc/self/mountinfo; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

image() { # name size -> path of a sparse image file
    truncate -s "$2" "$work/$1.img" && echo "$work/$1.img"
}
loop() { # image -> $device, a loop device (not in a subshell: cleanup must know it)
    device=$(losetup -f --show "$1") || return 1
    loops+=("$device")
}
mounts=""
# name mount-point type [far side: the folder as its server or source holds it]
# [image: the file that holds the drive's device]
add() {
    mounted+=("$2")
    mounts+="$1|$2|$3|${4:-}|${5:-};"
}
fail() {
    echo "could not mount $1" >&2
    exit 1
}

for fs in ext4 xfs btrfs; do
    point=$work/$fs
    mkdir -p "$point"
    size=128M
    [ $fs = xfs ] && size=320M # mkfs.xfs refuses less than 300 MB
    img=$(image $fs $size)
    case $fs in
        ext4) mkfs.ext4 -q -F "$img" ;;
        xfs) mkfs.xfs -q -f "$img" ;;
        btrfs) mkfs.btrfs -q -f "$img" >/dev/null ;;
    esac || fail $fs
    loop "$img" || fail $fs
    # ext4 would commit its journal every 5 seconds by itself: with 60, only
    # the program's own sync puts the renames on the device in time.
    options=defaults
    [ $fs = ext4 ] && options=commit=60
    mount -t $fs -o $options "$device" "$point" || fail $fs
    add $fs "$point" $fs "" "$img"
done

mkdir -p "$work/tmpfs"
mount -t tmpfs -o size=16m tmpfs "$work/tmpfs" || fail tmpfs
add tmpfs "$work/tmpfs" tmpfs

mkdir -p "$work/bindfs-source" "$work/bindfs"
bindfs "$work/bindfs-source" "$work/bindfs" || fail bindfs
add bindfs "$work/bindfs" "fuse, $work/bindfs-source" "$work/bindfs-source"

# sshfs talks SFTP over a pipe to a local sftp-server: no SSH daemon needed.
mkdir -p "$work/sshfs-source" "$work/sshfs"
mounted+=("$work/sshfs") # unmounting it ends sshfs, and with it socat
socat EXEC:/usr/lib/openssh/sftp-server \
    EXEC:"sshfs -f -o passive\,allow_other localhost\:$work/sshfs-source $work/sshfs" &
for _ in $(seq 50); do
    grep -q " $work/sshfs " /proc/self/mountinfo && break
    sleep 0.1
done
grep -q " $work/sshfs " /proc/self/mountinfo || fail sshfs
mounts+="sshfs|$work/sshfs|fuse.sshfs|$work/sshfs-source|;" # no image: a server's folder

mkdir -p "$work/ntfs-3g"
img=$(image ntfs 64M)
mkntfs -F -q "$img" >/dev/null 2>&1 || fail ntfs-3g
loop "$img" || fail ntfs-3g
ntfs-3g -o windows_names "$device" "$work/ntfs-3g" || fail ntfs-3g
add ntfs-3g "$work/ntfs-3g" "fuseblk, $device" "" "$img"

mkdir -p "$work/fusefat"
img=$(image fat 64M)
mkfs.vfat "$img" >/dev/null || fail fusefat
fusefat -o rw+ "$img" "$work/fusefat" >/dev/null || fail fusefat
add fusefat "$work/fusefat" fuse.fusefat

mkdir -p "$work/exfat-fuse"
img=$(image exfat 64M)
mkfs.exfat "$img" >/dev/null || fail exfat-fuse
loop "$img" || fail exfat-fuse
mount.exfat-fuse "$device" "$work/exfat-fuse" >/dev/null 2>&1 || fail exfat-fuse
add exfat-fuse "$work/exfat-fuse" "fuseblk, $device"

FS_MOUNTS=$mounts "$binary"
