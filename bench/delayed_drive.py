#!/usr/bin/python3
"""A FUSE drive that shows the folder SOURCE and answers every request of the
kernel DELAY_MS milliseconds late, as a network drive that far away does (the
kernel here has no netem to slow a real connection). File numbers are the
source's own, so a file's names show one file.

Usage: delayed_drive.py SOURCE MOUNT_POINT DELAY_MS
Runs in the foreground until the mount is taken down.
"""
import errno
import os
import sys
import time

import fusepy


class Delayed(fusepy.Operations):
    use_ns = True

    def __init__(self, source, delay):
        self.source = source
        self.delay = delay

    def __call__(self, op, *args):
        time.sleep(self.delay)
        try:
            return super().__call__(op, *args)
        except OSError as error:
            raise fusepy.FuseOSError(error.errno or errno.EIO)

    def real(self, path):
        return self.source + path

    def access(self, path, mode):
        if not os.access(self.real(path), mode, follow_symlinks=False):
            raise fusepy.FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.fstat(fh) if fh is not None else os.lstat(self.real(path))
        keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size")
        attrs = {key: getattr(st, key) for key in keys}
        attrs.update(st_atime=st.st_atime_ns, st_mtime=st.st_mtime_ns, st_ctime=st.st_ctime_ns)
        return attrs

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def release(self, path, fh):
        os.close(fh)

    def flush(self, path, fh):
        pass

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def unlink(self, path):
        os.unlink(self.real(path))

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self.real(path), follow_symlinks=False)
        else:
            os.utime(self.real(path), ns=times, follow_symlinks=False)

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


def main():
    source, mount_point, delay_ms = sys.argv[1:4]
    fusepy.FUSE(Delayed(os.path.realpath(source), float(delay_ms) / 1000), mount_point,
                foreground=True, use_ino=True)


if __name__ == "__main__":
    main()
