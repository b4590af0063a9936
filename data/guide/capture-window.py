#!/usr/bin/env python3
"""Takes the usage guide's picture of the window from the built program.

Starts the program on a private Xvfb (no window manager, so the picture is
the window itself: its menu bar and client area) as a Japanese user sees it:
in ja_JP.UTF-8, started in the home folder /home/hanako, which holds the
folder 写真. It opens 写真 from the folder list, chooses C and 2, types the
name "ab" and presses Enter, then captures the window with ImageMagick's
import. Every step waits for what it needs with a time limit; the program,
the X server and the prepared folders are removed however the script ends.

The home folder is made on a tmpfs over /home in a mount namespace of the
program's own (unshare: as root, or in a user namespace), so that nothing of
the machine's /home shows and nothing is left there. Where no namespace can
be made, the home folder is <temporary folder>/home/hanako instead, and the
script says so.

    capture-window.py --program build/app/mimoza-filename --output window.png

Standard library only; X is reached through xdotool, xwininfo and
ImageMagick (import, convert).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The X session helpers are shared with the end-to-end test; the source tree
# stays as it is (no bytecode cache written into it at build time).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xsession import Failure, Session, exit_on_signals, poll, read_ppm  # noqa: E402

CLIENT_W, CLIENT_H = 677, 421
# Places in client pixels, from the window's layout table.
LABEL1 = (328, 8, 81, 28)
LABEL5 = (417, 96, 240, 25)
TEXT1 = (192, 376, 305, 32)
OPTION3 = (417 + 12, 128 + 117)  # Frame1 + the button's place in it
OPTION14 = (537 + 12, 128 + 117)  # Frame2 + the button's place in it
BACKGROUND = (0xFF, 0xFF, 0xE0)

HOME = "/home/hanako"
PHOTOS = ["IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "旅行メモ.txt"]


class Picture:
    """The window's pixels as 8-bit RGB, addressed in client coordinates."""

    def __init__(self, session, wid, menubar):
        ppm = subprocess.run(["import", "-window", wid, "-depth", "8", "ppm:-"], env=session.env,
                             capture_output=True, check=True, timeout=15).stdout
        self.width, self.height, self.data = read_ppm(ppm)
        self.menubar = menubar

    def px(self, x, y):
        i = ((y + self.menubar) * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, pred):
        x0, y0, w, h = rect
        return sum(1 for y in range(y0 + 2, y0 + h - 2) for x in range(x0 + 2, x0 + w - 2)
                   if pred(self.px(x, y)))


def is_text(c):
    # The displays' texts are red or blue on light backgrounds.
    return min(c) < 120


# Makes the home folder with its photos on a tmpfs over /home, then becomes
# the program, started there; run inside a mount namespace of its own. The
# program is opened first and run by that handle, as a build under /home is
# hidden by the tmpfs.
IN_NAMESPACE = """
exec 3<"$PROGRAM" || exit 1
mount -t tmpfs -o mode=0755 mimoza-guide /home || exit 1
mkdir -p "$HOME/写真" && cd "$HOME/写真" && touch -- "$@" && cd "$HOME" || exit 1
exec /proc/self/fd/3
"""


def namespace_command():
    """The unshare command that gives a mount namespace here, or None."""
    for command in (["unshare", "--mount", "--propagation", "private"],
                    ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]):
        probe = subprocess.run(command + ["true"], capture_output=True)
        if probe.returncode == 0:
            return command
    return None


def japanese_locale():
    found = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return any(name.lower().replace("-", "") == "ja_jp.utf8" for name in found)


def capture(args, session, root):
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    if not japanese_locale():
        raise Failure("the locale ja_JP.UTF-8 is not installed (scripts/deps.sh test makes it)")

    xvfb, display = session.start_xvfb(("-dpi", "96"))

    # Only what a desktop session gives, with nothing of the person building:
    # no desktop settings, no session bus, no scaling.
    def environment(home):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                "DISPLAY": display, "XDG_RUNTIME_DIR": runtime,
                "XDG_CONFIG_HOME": os.path.join(root, "config"),
                "XDG_DATA_HOME": os.path.join(root, "data"),
                "XDG_CACHE_HOME": os.path.join(root, "cache"),
                "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8", "QT_QPA_PLATFORM": "xcb",
                "QT_ENABLE_HIGHDPI_SCALING": "0",
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(root, "no-bus")}

    program_path = os.path.abspath(args.program)
    unshare = namespace_command()
    if unshare:
        # HOME lies on the namespace's own tmpfs, never on the machine's /home:
        # the session may leave it as it is.
        session.dirs.append(HOME)
        session.env = environment(HOME)
        program = session.start(
            "program", unshare + ["sh", "-c", IN_NAMESPACE, "sh", *PHOTOS], cwd=root,
            env=dict(session.env, PROGRAM=program_path))
    else:
        home = os.path.join(root, HOME.lstrip("/"))
        print(f"capture-window: no mount namespace can be made here, so the home folder is "
              f"{home}, not {HOME}", file=sys.stderr)
        os.makedirs(os.path.join(home, "写真"))
        for name in PHOTOS:
            with open(os.path.join(home, "写真", name), "wb"):
                pass
        session.env = environment(home)
        program = session.start("program", [program_path], cwd=home)

    def mapped():
        if program.poll() is not None:
            raise Failure(f"the program ended with {program.returncode}: {session.log_of('program')}")
        if xvfb.poll() is not None:
            raise Failure(f"Xvfb ended with {xvfb.returncode}: {session.log_of('Xvfb')}")
        out = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                           "--name", "Kelmori"], check=False).split()
        return bool(out), out or "no visible window yet"

    wid = poll("the window to be mapped", mapped, args.timeout)[0]
    info = dict(line.strip().partition(":")[::2] for line in session.run(["xwininfo", "-id", wid])
                .splitlines() if ":" in line)
    width, height = int(info["Width"]), int(info["Height"])
    menubar = height - CLIENT_H
    if width != CLIENT_W or not 10 <= menubar <= 60:
        raise Failure(f"the window is {width}x{height}, want {CLIENT_W} wide and "
                      f"{CLIENT_H} plus a menu bar high")

    def drawn():
        seen = Picture(session, wid, menubar).px(6, 200)
        return seen == BACKGROUND, f"client margin {seen}"

    poll("the window to be painted", drawn, args.timeout)

    # The focus starts on the drive list; Tab goes on to the folder list,
    # whose highlighted row is the home folder, with 写真, its only folder
    # that is not hidden, right under it.
    session.run(["xdotool", "windowfocus", "--sync", wid])
    session.run(["xdotool", "key", "--delay", "100", "Tab", "Down", "Return"])

    def listed():
        seen = Picture(session, wid, menubar).count(LABEL1, is_text)
        return seen > 0, f"{seen} text pixels in the count"

    poll("the count of the folder 写真", listed, args.timeout)

    def click(x, y):
        session.run(["xdotool", "mousemove", "--window", wid, "--sync", str(x), str(y + menubar)])
        session.run(["xdotool", "click", "1"])

    click(OPTION3[0] + 7, OPTION3[1] + 14)
    click(OPTION14[0] + 7, OPTION14[1] + 14)
    click(TEXT1[0] + TEXT1[2] // 2, TEXT1[1] + TEXT1[3] // 2)
    session.run(["xdotool", "type", "--delay", "80", "ab"])
    session.run(["xdotool", "key", "Return"])
    # Away from every control, so that no button is drawn hovered.
    session.run(["xdotool", "mousemove", "1000", "760"])

    # "\abC2***" is wider than "\C2***": wait for the preview to take the name.
    def preview():
        seen = Picture(session, wid, menubar).count(LABEL5, is_text)
        return seen > 120, f"{seen} text pixels in the preview"

    poll("the preview with the typed name", preview, args.timeout)
    time.sleep(0.3)  # the caret and the last repaint
    tmp = args.output + ".tmp.png"
    session.run(["import", "-window", wid, "-strip", "png24:" + tmp])
    os.replace(tmp, args.output)
    print(f"window {wid}: {width}x{height} (menu bar {menubar}) -> {args.output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=float, default=20.0, help="per step, in seconds")
    args = parser.parse_args()

    exit_on_signals()  # the finally below still cleans up

    for tool in ("Xvfb", "xdotool", "xwininfo", "import"):
        if not shutil.which(tool):
            print(f"capture-window: {tool} not found (scripts/deps.sh test installs it)",
                  file=sys.stderr)
            return 1
    root = tempfile.mkdtemp(prefix="mz-guide-")
    session = Session(root)
    try:
        capture(args, session, root)
        return 0
    except Failure as failure:
        print(f"capture-window: {failure}", file=sys.stderr)
        print(f"program log: {session.log_of('program')}", file=sys.stderr)
        return 1
    finally:
        session.end()


if __name__ == "__main__":
    sys.exit(main())
