#!/usr/bin/env python3
"""What Orca, the screen reader, says of the installed program.

The program runs in a private X session (Xvfb and IceWM) with a session bus
and an accessibility bus of its own, and Orca reads it. Orca's speech goes to
no synthesizer: its debug log records every utterance ("SPEECH OUTPUT"), and
that is what is checked, as a user would hear it in order:

- the drive list is read with its name and its drive when it takes the focus,
  and again with the new drive at each change;
- a folder change (by choosing a drive, or opening a folder) is told with the
  path and the number of files, after the control's own words;
- a change of the preview (an option, a key in the name box) is told;
- Orca's flat review reads the count, the path and the preview again.

The second drive is a bind mount of the test's own, in a mount namespace of
the test's own, so it needs root; without root the test says so and skips
(it fails under MIMOZA_REQUIRE_ALL=1). Everything started is ended, the mount
is undone and every folder removed, however the test finishes.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, HERE)
from xsession import Failure, Session, exit_on_signals, poll  # noqa: E402
from e2e_window import (install_build, parse_args, report_failure, start_program,  # noqa: E402
                        wait_active, wait_drawn)
from e2e_input_method import end_marked, start_session_bus  # noqa: E402

SKIPPED = 77
IN_NAMESPACE = "MIMOZA_READER_NAMESPACE"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# One utterance of Orca's debug log: the text in quotes, then the voice.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=\S+\s*)?\[?\{.*$")


def step(text):
    print(f"\n== {text}", flush=True)


def note(text):
    print(f"   {text}", flush=True)


def skip(why):
    print(f"\n*** SKIPPED: the screen reader test did not run: {why} ***\n", flush=True)
    # Under the test command every test must really run.
    sys.exit(1 if os.environ.get("MIMOZA_REQUIRE_ALL") == "1" else SKIPPED)


class SpeechLog:
    """Orca's debug log, read as it is written. Orca writes it through a
    pseudo-terminal, which it flushes at each line (a plain file it would
    write in blocks, holding back the last utterance)."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # the lines as written, no "\r" added
        self.path = os.ttyname(self.slave)
        self.data = bytearray()
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def text(self):
        with self.lock:
            return self.data.decode("utf-8", "replace")

    def said(self):
        """Every utterance so far, without the full stop Orca adds."""
        return [m.group(1).rstrip(". ") for m in map(UTTERANCE.search, self.text().splitlines()) if m]

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def main():
    args = parse_args()
    if os.geteuid() != 0:
        skip("it mounts a drive of its own and needs root")
    for tool in ("orca", "dbus-daemon", "unshare", "mount", BUS_LAUNCHER):
        if not shutil.which(tool):
            raise SystemExit(f"missing {tool}: scripts/deps.sh test installs it")
    if os.environ.get(IN_NAMESPACE) != "1":
        # The drive is mounted where only this test sees it, and goes with it.
        os.environ[IN_NAMESPACE] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                              sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    exit_on_signals(lambda number: print(f"\nINTERRUPTED by signal {number}: cleaning up", flush=True))

    root = tempfile.mkdtemp(prefix="mimoza-reader-")
    marker = "MIMOZA_READER_SESSION=" + root
    session = Session(root)
    os.makedirs(args.artifacts, exist_ok=True)
    failure_shot = os.path.join(args.artifacts, "e2e_screen_reader-failure.png")
    failure_log = os.path.join(args.artifacts, "e2e_screen_reader-orca.log")
    for old in (failure_shot, failure_log):
        if os.path.exists(old):
            os.remove(old)
    # The drive's files lie in the build tree, on a disk: a bind mount of a
    # memory file system would not be a drive.
    drive_files = tempfile.mkdtemp(prefix="screen-reader-drive-", dir=args.artifacts)
    session.dirs.append(drive_files)
    drive = os.path.join(root, "drive")
    mounted = False
    speech = SpeechLog()
    display_up = False
    started = time.monotonic()
    try:
        step("install the build; mount a drive holding photos/ (a.txt, b.txt, two/c.txt)")
        program = install_build(args, root)
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        prefs = os.path.join(root, "orca")
        for folder in (home, runtime, prefs, drive):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        os.makedirs(os.path.join(drive_files, "photos", "two"))
        for name in ("photos/a.txt", "photos/b.txt", "photos/two/c.txt"):
            with open(os.path.join(drive_files, name), "w") as f:
                f.write(name + "\n")
        subprocess.run(["mount", "--bind", drive_files, drive], check=True, timeout=15)
        mounted = True
        photos = os.path.join(drive, "photos")
        note(f"{drive_files} on {drive}")

        step("start Xvfb, a session bus, the accessibility bus, IceWM and Orca")
        _, display = session.start_xvfb(env=os.environ)
        display_up = True
        bus = os.path.join(runtime, "bus")
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "TERM")}
        env.update(HOME=home, DISPLAY=display, XDG_RUNTIME_DIR=runtime, LC_ALL="ja_JP.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, QT_QPA_PLATFORM="xcb",
                   # As on a desktop with accessibility switched on.
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   # Orca finds no speech server and starts none; it still
                   # logs each utterance it would have spoken.
                   SPEECHD_CMD="/bin/false",
                   SPEECHD_ADDRESS="unix_socket:" + os.path.join(root, "no-speech-dispatcher"))
        env.update([marker.split("=", 1)])
        session.env = env
        start_session_bus(session, root, bus)
        # It starts the accessibility bus, whose registry it starts on demand.
        session.start("at-spi", [BUS_LAUNCHER, "--launch-immediately"])
        os.makedirs(os.path.join(home, ".icewm"))
        with open(os.path.join(home, ".icewm", "preferences"), "w") as f:
            f.write('TitleFontNameXft="IPAPGothic:size=12"\nShowTaskBar=0\n')
        wm = session.start("icewm", ["icewm"])

        def wm_running():
            if wm.poll() is not None:
                raise Failure(f"icewm ended with {wm.returncode}: {session.log_of('icewm')}")
            out = session.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out, out.strip()

        poll("the window manager", wm_running)
        # Orca refuses to start beside another Orca of the same user.
        others = session.run(["pgrep", "-u", str(os.geteuid()), "-x", "orca"], check=False).split()
        if others:
            raise Failure(f"another Orca runs as this user (pid {', '.join(others)}); "
                          "Orca runs once per user")
        orca = session.start("orca", ["orca", "--user-prefs", prefs, "--debug-file", speech.path,
                                      "--disable", "braille"])

        def orca_speaks():
            if orca.poll() is not None:
                raise Failure(f"orca ended with {orca.returncode}: {session.log_of('orca')}")
            return bool(speech.said()), "nothing said yet"

        poll("Orca to speak", orca_speaks, timeout=60, interval=0.5)

        def hear(what, mark, pattern, timeout=20, first=False):
            """The first utterance after the first mark ones that matches
            pattern (a regular expression, matched whole), or with first the
            very next one, which must: its place and match."""
            regex = re.compile(pattern)

            def heard():
                if orca.poll() is not None:
                    raise Failure(f"orca ended with {orca.returncode}")
                said = speech.said()
                for i in range(mark, min(len(said), mark + 1) if first else len(said)):
                    m = regex.fullmatch(said[i])
                    if m:
                        return True, (i, m)
                    if first:
                        raise Failure(f"{what}: Orca said {said[i]!r}")
                return False, said[mark:][-8:]

            place, match = poll(what, heard, timeout=timeout, interval=0.2)
            note(f"heard {speech.said()[place]!r}")
            return place, match

        def keys(*names):
            mark = len(speech.said())
            session.run(["xdotool", "key", "--delay", "200", *names])
            return mark

        step("1. the program starts in photos/: Orca reads the drive list with its drive")
        mark = len(speech.said())
        proc, win = start_program(session, program, photos, "program")
        wait_drawn(session, win, os.path.join(root, "shot.png"))
        wait_active(session, win)
        place, _ = hear("the drive list, named with its drive", mark,
                        re.escape(f"ドライブ {drive} コンボボックス"), timeout=30)
        hear("the drive list's description", place, ".*変換するファイルのあるドライブを選ぶ.*")

        step("2. Up chooses the drive before it: Orca reads the drive, then the folder opened")
        mark = keys("Up")
        place, match = hear("the drive list with the new drive", mark, r"ドライブ (.+) コンボボックス.*")
        other = match.group(1)
        if other == drive:
            raise Failure("the drive did not change")
        place, match = hear("the folder opened on that drive", place + 1,
                            r"通知 (.+)、ファイル (\d+) 件")
        path = match.group(1)
        if not (path == other or path.startswith(other.rstrip("/") + "/")):
            raise Failure(f"the folder told, {path}, is not on the drive read, {other}")

        step("3. Down chooses the test's drive again: its drive, then photos/ and its 2 files")
        mark = keys("Down")
        place, _ = hear("the drive list with the test's drive", mark,
                        re.escape(f"ドライブ {drive} コンボボックス") + ".*")
        hear("photos/ told with its files", place + 1, re.escape(f"通知 {photos}、ファイル 2 件"))

        step("4. Tab, Down, Enter in the folder list: two/ opens and is told")
        mark = keys("Tab", "Down", "Return")
        hear("two/ told with its one file", mark,
             re.escape(f"通知 {os.path.join(photos, 'two')}、ファイル 1 件"))

        step("5. Tab to the letters' PASS, Down to A: the button, then the preview")
        mark = keys("Tab", "Tab", "Tab", "Tab", "Down")
        place, _ = hear("the button A", mark, r"A")
        hear("the preview of A", place + 1, re.escape("通知 出来あがり \\A***"))

        step("6. Tab to the name box, type ab and Enter: the preview as it changes")
        mark = keys("Tab", "Tab")
        hear("the name box", mark, r"追加するFileName .*")
        mark = keys("a", "b")
        hear("the preview after b (the name as it stood before b)", mark,
             re.escape("通知 出来あがり \\aA***"))
        mark = keys("Return")
        hear("the preview after Enter", mark, re.escape("通知 出来あがり \\abA***"))

        step("7. Orca's flat review: Orca+KP_7 to the top line, then KP_9 line by line")
        mark = keys("Insert+KP_Home")
        hear("the top line: the menu", mark, r"Information \(I\)", first=True)
        lines = [("line 2: the count", r"ディレクトリー アドレス 件 数 1"),
                 ("line 3: the path", re.escape(os.path.join(photos, "two"))),
                 ("line 4: the drive list", re.escape(f"ドライブ {drive} ") + ".*"),
                 ("line 5: the preview", re.escape("\\abA***"))]
        for what, pattern in lines:
            mark = keys("KP_Page_Up")
            hear(what, mark, pattern, first=True)

        print(f"\nPASS e2e_screen_reader in {time.monotonic() - started:.1f}s", flush=True)
        return 0
    except Exception as failure:
        report_failure(failure, session, display_up, failure_shot,
                       lambda name: name in ("program", "orca"))
        said = speech.said()
        print("--- Orca said, last first:\n   " + "\n   ".join(reversed(said[-40:])), flush=True)
        with open(failure_log, "w") as f:
            f.write(speech.text())
        print(f"Orca's debug log: {failure_log}", flush=True)
        return 1
    finally:
        session.stop_all()
        left = end_marked(marker)
        if left:
            note(f"ended what the session left running: {left}")
        if mounted:
            subprocess.run(["umount", drive], check=False, timeout=15)
        speech.close()
        session.end()


if __name__ == "__main__":
    sys.exit(main())
