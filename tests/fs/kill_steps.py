#!/usr/bin/env python3
"""A batch killed at each step of the two-step rename, then a later run.

Mounts bindfs, sshfs (served through a pipe by a local sftp-server) and
ntfs-3g in a private folder. On each, for each call of the two-step way
(linkat, renameat, utimensat, unlinkat) and each time it is made in a batch
of three files, a fresh folder is renamed by one real run (rename_once) that
strace kills as it makes that call; then a later run with the same prefix, as
a user's next click, killed in turn at its first such call, and one more.
After it: no hidden name of the program's own is left
untold (here every one is provably a second name, or the only name of a
file that carries its old name, given back: so none is left at all),
every file's contents are there under a visible name, none is changed, and no
access time is left at 1970 by a mark that was never put back. And on each
drive, hidden names that are not provably second names (another file that
looks the same, the only name of a file) are kept and told.

Usage: kill_steps.py RENAME_ONCE. Exit 77 (skipped) where it cannot mount:
not root, no FUSE device, a tool missing; exit 1 instead under
MIMOZA_REQUIRE_ALL=1. Everything mounted is unmounted again, also when a
case fails or the script is stopped.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The program's hidden names, with the old name a file had where it carries it.
ASIDE = re.compile(rb"^\.mimoza-aside-[0-9]+-[0-9]+(-.+)?$", re.DOTALL)
CALLS = ["linkat", "renameat", "utimensat", "unlinkat"]
FILES = {b"a.txt": b"first file\n", b"b.txt": b"second file\n", b"c.txt": b"third file\n"}
# More calls of one kind than a batch of three files makes.
MOST_STEPS = 12


def skip(reason):
    print(f"\n*** SKIPPED: the kill test did not run: {reason} ***\n", file=sys.stderr)
    sys.exit(1 if os.environ.get("MIMOZA_REQUIRE_ALL") == "1" else 77)


class Mounts:
    """Mount points and loop devices, undone in reverse order."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="mimoza-kill.", dir="/tmp")
        self.points = []
        self.loops = []
        self.servers = []

    def cleanup(self):
        for point in reversed(self.points):
            for command in (["umount", point], ["fusermount", "-u", point],
                            ["umount", "-l", point], ["fusermount", "-uz", point]):
                if subprocess.run(command, stderr=subprocess.DEVNULL).returncode == 0:
                    break
            else:
                print(f"could not unmount {point}", file=sys.stderr)
        for server in self.servers:
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
        for loop in self.loops:
            if subprocess.run(["losetup", "-d", loop]).returncode != 0:
                print(f"could not detach {loop}", file=sys.stderr)
        with open("/proc/self/mountinfo") as table:
            if f" {self.work}/" not in table.read():
                shutil.rmtree(self.work, ignore_errors=True)

    def mounted(self, point):
        with open("/proc/self/mountinfo") as table:
            return any(line.split()[4] == point for line in table)

    def bindfs(self):
        source, point = f"{self.work}/bindfs-source", f"{self.work}/bindfs"
        os.makedirs(source)
        os.makedirs(point)
        subprocess.run(["bindfs", source, point], check=True)
        self.points.append(point)
        return point, source

    def sshfs(self):
        source, point = f"{self.work}/sshfs-source", f"{self.work}/sshfs"
        os.makedirs(source)
        os.makedirs(point)
        self.points.append(point)
        # No SSH daemon: sshfs talks SFTP over a pipe to a local sftp-server.
        self.servers.append(subprocess.Popen(
            ["socat", "EXEC:/usr/lib/openssh/sftp-server",
             f"EXEC:sshfs -f -o passive\\,allow_other localhost\\:{source} {point}"]))
        for _ in range(50):
            if self.mounted(point):
                return point, source
            time.sleep(0.1)
        raise RuntimeError("could not mount sshfs")

    def ntfs(self):
        image, point = f"{self.work}/ntfs.img", f"{self.work}/ntfs-3g"
        os.makedirs(point)
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        subprocess.run(["mkntfs", "-F", "-q", image], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        loop = subprocess.run(["losetup", "-f", "--show", image], check=True,
                              capture_output=True, text=True).stdout.strip()
        self.loops.append(loop)
        subprocess.run(["ntfs-3g", "-o", "windows_names", loop, point], check=True)
        self.points.append(point)
        return point, None


def run(binary, folder, prefix, kill=None):
    """One run; kill = (call, n) kills it as it makes that call the n-th time.
    Gives whether it was killed, and the hidden names it told of."""
    command = [binary, folder, prefix]
    environment = None
    if kill:
        call, n = kill
        command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={call}",
                   "-e", f"inject={call}:signal=KILL:when={n}"] + command
        # LeakSanitizer cannot look into a process that strace traces: a
        # sanitized build checks for leaks in the later runs only.
        options = os.environ.get("ASAN_OPTIONS", "")
        environment = dict(os.environ, ASAN_OPTIONS=f"{options}:detect_leaks=0".lstrip(":"))
    done = subprocess.run(command, capture_output=True, timeout=60, env=environment)
    killed = done.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL)
    if not killed and done.returncode != 0:
        raise RuntimeError(f"{command} ended with {done.returncode}: {done.stderr!r}")
    told = {}  # hidden name -> the visible name it may belong to, or "-"
    for line in done.stdout.splitlines():
        if line.startswith(b"kept "):
            _, name, visible, _ = line.split(b" ")
            told[name] = visible
    return killed, told


def check(folder, told, case):
    """What the folder holds after the later run, read where the drive keeps it."""
    faults = []
    names = os.listdir(folder.encode())
    hidden = [n for n in names if ASIDE.match(n)]
    for name in hidden:
        if name not in told:
            faults.append(f"{case}: hidden name {name!r} left untold")
    if hidden:
        faults.append(f"{case}: second names left, all provable: {hidden!r}")
    seen = {}
    for name in names:
        path = os.path.join(folder.encode(), name)
        # Before the reading, which may set the access time anew.
        accessed = os.lstat(path).st_atime
        with open(path, "rb") as f:
            data = f.read()
        if data not in FILES.values():
            faults.append(f"{case}: {name!r} holds {data!r}, no file's contents")
        if not name.startswith(b"."):
            seen[data] = name
        if accessed < time.time() - 86400:
            faults.append(f"{case}: {name!r} left with the access time {time.ctime(accessed)}")
    for original, data in FILES.items():
        if data not in seen:
            faults.append(f"{case}: the contents of {original!r} are under no visible name")
    return faults


def look_alike(binary, point, far, drive):
    """Hidden names that are not provably second names: another file of the
    same size and times as a visible one (on sshfs only the mark tells them
    apart), and a file whose visible name was deleted. Both kept and told."""
    faults = []
    folder = os.path.join(point, "look-alike")
    os.mkdir(folder)
    for name, data in ((b"a.txt", b"same size 1\n"), (b".mimoza-aside-1-1", b"same size 2\n"),
                       (b".mimoza-aside-1-2", b"only name\n")):
        with open(os.path.join(folder.encode(), name), "wb") as f:
            f.write(data)
    # The same times, set where the drive keeps the files.
    where = os.path.join(far, "look-alike") if far else folder
    times = os.stat(os.path.join(where, "a.txt"))
    os.utime(os.path.join(where, ".mimoza-aside-1-1"), ns=(times.st_atime_ns, times.st_mtime_ns))
    _, told = run(binary, folder, "x")
    if told != {b".mimoza-aside-1-1": b"a.txt", b".mimoza-aside-1-2": b"-"}:
        faults.append(f"{drive} look-alike: told {told!r}")
    for name, data in ((b"xa.txt", b"same size 1\n"), (b".mimoza-aside-1-1", b"same size 2\n"),
                       (b".mimoza-aside-1-2", b"only name\n")):
        path = os.path.join(where.encode(), name)
        if not os.path.exists(path) or open(path, "rb").read() != data:
            faults.append(f"{drive} look-alike: {name!r} lost or changed")
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: kill_steps.py RENAME_ONCE", file=sys.stderr)
        return 2
    binary = sys.argv[1]
    if os.geteuid() != 0:
        skip("it mounts file systems and needs root")
    if not os.path.exists("/dev/fuse"):
        skip("there is no FUSE device (/dev/fuse)")
    missing = [tool for tool in ("strace", "bindfs", "sshfs", "socat", "ntfs-3g", "mkntfs",
                                 "losetup", "fusermount")
               if not shutil.which(tool)]
    if not os.path.exists("/usr/lib/openssh/sftp-server"):
        missing.append("/usr/lib/openssh/sftp-server")
    if missing:
        skip(f"missing tools: {' '.join(missing)} (scripts/deps.sh test installs them)")

    mounts = Mounts()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    faults = []
    cases = 0
    try:
        for drive, mount in (("bindfs", mounts.bindfs), ("sshfs", mounts.sshfs),
                             ("ntfs-3g", mounts.ntfs)):
            point, far = mount()
            for call in CALLS:
                for n in range(1, MOST_STEPS + 1):
                    case = f"{drive} {call} #{n}"
                    name = f"{call}-{n}"
                    folder = os.path.join(point, name)
                    os.mkdir(folder)
                    for file, data in FILES.items():
                        with open(os.path.join(folder.encode(), file), "wb") as f:
                            f.write(data)
                    killed, _ = run(binary, folder, "x", (call, n))
                    if not killed:  # the batch makes fewer such calls: all seen
                        break
                    cases += 1
                    # The next run killed too, at its first such call (the
                    # settling of what the first left, where it left
                    # something), then one more.
                    run(binary, folder, "x", (call, 1))
                    _, told = run(binary, folder, "x")
                    faults += check(os.path.join(far, name) if far else folder, told, case)
            faults += look_alike(binary, point, far, drive)
            print(f"{drive}: killed at every step, then a later run", flush=True)
    finally:
        mounts.cleanup()
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{cases} killed runs, {len(faults)} faults")
    return 1 if faults or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
