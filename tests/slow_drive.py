#!/usr/bin/python3
"""A FUSE drive that lists its one folder slowly, in many small steps, as a
network drive far away does: each answer to a listing request waits STEP
seconds and hands over at most PER_STEP entries. Once AFTER entries have been
handed over, "stall" stops answering (the request waits for good, as on a
server that went away mid-listing), and "fail" answers a read error (EIO, as
a failing disk or a broken connection does).

Usage: slow_drive.py MOUNT_POINT FILES PER_STEP STEP [stall|fail AFTER]
Runs in the foreground until the mount is taken down.
"""
import ctypes
import errno
import stat
import sys
import time

import fusepy


class SlowFolder(fusepy.Operations):
    use_ns = True

    def __init__(self, files, per_step, step, fault, after):
        self.names = ["f%05d.txt" % i for i in range(files)]
        self.known = set(self.names)
        self.per_step = per_step
        self.step = step
        self.fault = fault
        self.after = after
        self.now = time.time_ns()

    def getattr(self, path, fh=None):
        times = dict(st_atime=self.now, st_mtime=self.now, st_ctime=self.now)
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, **times)
        if path[1:] in self.known:
            return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=0, **times)
        raise fusepy.FuseOSError(errno.ENOENT)

    def opendir(self, path):
        return 0


class SlowFUSE(fusepy.FUSE):
    # The library's own readdir hands the whole folder over at once; this one
    # answers each request of the kernel from the offset it asks for.
    def readdir(self, path, buf, filler, offset, fip):
        ops = self.operations
        entries = [".", ".."] + ops.names
        time.sleep(ops.step)
        if ops.fault and offset >= ops.after + 2:  # after "." and ".."
            if ops.fault == "fail":
                return -errno.EIO
            time.sleep(3600)
        end = min(offset + ops.per_step, len(entries))
        if ops.fault:
            end = min(end, ops.after + 2)
        for index in range(offset, end):
            st = fusepy.c_stat()
            st.st_mode = (stat.S_IFDIR if index < 2 else stat.S_IFREG) | 0o755
            if filler(buf, entries[index].encode(), ctypes.pointer(st), index + 1) != 0:
                break
        return 0


def main():
    mount_point, files, per_step, step = sys.argv[1:5]
    fault, after = (sys.argv[5], int(sys.argv[6])) if len(sys.argv) > 6 else (None, 0)
    SlowFUSE(SlowFolder(int(files), int(per_step), float(step), fault, after), mount_point,
             foreground=True)


if __name__ == "__main__":
    main()
