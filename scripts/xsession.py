"""A private X session for scripts that drive the program: the helpers that
the usage guide's picture (data/guide/capture-window.py) and the end-to-end
test (tests/e2e/e2e_window.py) both need.

Every process a Session starts ends with its parent and is stopped by
Session.end(), which also removes the session's folders; each process writes
its output to <name>.log in the session's folder, and has its home and working
folder among the session's folders. Standard library only.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import time


class Failure(Exception):
    pass


def exit_on_signals(say=None):
    """Turns SIGTERM, SIGINT and SIGHUP into a normal exit, so that the
    caller's finally still cleans up; say(number) is told first, if given."""

    def interrupted(number, _frame):
        if say:
            say(number)
        sys.exit(128 + number)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, interrupted)


def poll(what, probe, timeout=10.0, interval=0.1):
    """Calls probe() until it returns (True, seen); fails with the last seen."""
    deadline = time.monotonic() + timeout
    while True:
        ok, seen = probe()
        if ok:
            return seen
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f}s waiting for {what}; last seen: {seen}")
        time.sleep(interval)


def _die_with_parent():
    # A build or a test runner that kills the script must not leave an X
    # server behind.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Session:
    def __init__(self, root):
        self.root = root
        self.procs = []
        self.env = None
        self.dirs = [root]

    def _own_env(self, env):
        """env (or this process's), with a HOME inside the session's folders:
        nothing a session starts reads or writes the home folder of whoever
        runs the script."""
        env = dict(os.environ if env is None else env)
        home = os.path.realpath(env.get("HOME") or "/")
        if not any(home == d or home.startswith(d + os.sep)
                   for d in map(os.path.realpath, self.dirs)):
            env["HOME"] = os.path.join(self.root, "home")
            os.makedirs(env["HOME"], exist_ok=True)
        return env

    def start(self, name, argv, **kw):
        kw["env"] = self._own_env(kw.get("env", self.env))
        # Nor its working folder.
        kw.setdefault("cwd", self.root)
        kw.setdefault("stdin", subprocess.DEVNULL)
        if "stdout" not in kw:
            log = open(os.path.join(self.root, f"{name}.log"), "wb")
            kw["stdout"] = log
            kw["stderr"] = subprocess.STDOUT
        proc = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kw)
        proc.name = name
        self.procs.append(proc)
        return proc

    def log_of(self, name):
        try:
            with open(os.path.join(self.root, f"{name}.log"), "rb") as f:
                return f.read().decode("utf-8", "replace").strip() or "(empty)"
        except OSError:
            return "(none)"

    def run(self, argv, check=True, timeout=15):
        try:
            result = subprocess.run(argv, env=self._own_env(self.env), capture_output=True,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish in {timeout}s")
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} exited {result.returncode}: "
                          f"{result.stderr.decode('utf-8', 'replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def stop_all(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def end(self):
        """Stops every process, newest first, then removes the folders."""
        self.stop_all()
        for path in self.dirs:
            shutil.rmtree(path, ignore_errors=True)

    def start_xvfb(self, options=(), **kw):
        """Starts Xvfb on a free display (1024x768, 24 bits, no TCP) and gives
        back the process and the display's name (":N")."""
        read_fd, write_fd = os.pipe()
        try:
            xvfb = self.start("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                       "1024x768x24", *options, "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_fd,), **kw)
            os.close(write_fd)
            write_fd = None
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
                chunk = os.read(read_fd, 16) if ready else b""
                if not chunk:
                    raise Failure(f"Xvfb gave no display number: {self.log_of('Xvfb')}")
                number += chunk
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        return xvfb, ":" + number.decode().strip()


def read_ppm(data, what="picture"):
    """Width, height and RGB bytes of a binary 8-bit PPM."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"unexpected {what} format {fields}")
    return int(fields[1]), int(fields[2]), data[pos + 1:]
