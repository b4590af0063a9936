#!/usr/bin/env python3
"""Drives the installed program in a private X session with real input.

Starts Xvfb and IceWM, installs the build into a temporary prefix, renames a
folder's files through the window (folder tree, option buttons, name box,
convert button, message box), checks the window's title, place, allowed
actions and colours, and ends the program through both of its ways out.
Everything it starts is ended, and everything it makes is removed, however it
finishes. Standard library only; X is reached through xdotool, xprop,
xwininfo and ImageMagick.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import traceback

# The X session helpers are shared with the usage guide's picture; the source
# tree stays as it is (no bytecode cache written into it).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xsession import Failure, Session, exit_on_signals, poll, read_ppm  # noqa: E402

TITLE = "ミモザ File Name\u3000   Ver 5.1" + " " * 30 + "By Kelmori    Orvenna"
CLIENT_X, CLIENT_Y, CLIENT_W, CLIENT_H = 68, 111, 677, 421

# Control rectangles in client pixels (left, top, width, height).
DIR1 = (16, 104, 193, 242)
FILE1 = (216, 104, 193, 238)
FRAME1 = (417, 128, 121, 217)
FRAME2 = (537, 128, 121, 217)
LABEL5 = (417, 96, 240, 25)
TEXT1 = (192, 376, 305, 32)
COMMAND1 = (552, 360, 106, 52)
COMMAND2 = (18, 360, 106, 52)
DRIVE1 = (18, 72, 193, 26)
LABEL7 = (192, 352, 321, 25)
OPTION3_IN_FRAME = (12, 117, 49, 28)
OPTION14_IN_FRAME = (12, 117, 49, 28)

FILES = {"a.txt": b"first file\n", "b.txt": b"second file\n", "c d.txt": b"third, with a blank\n"}
PREFIX = "abC2"


def step(text):
    print(f"\n== {text}", flush=True)


def note(text):
    print(f"   {text}", flush=True)


class Shot:
    """A screenshot of the whole screen as 8-bit RGB."""

    def __init__(self, session, path):
        session.run(["import", "-window", "root", path])
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=15).stdout
        self.width, self.height, self.data = read_ppm(ppm, "screenshot")

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, pred):
        x0, y0, w, h = rect
        return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pred(self.px(x, y)))

    def columns(self, rect, pred):
        x0, y0, w, h = rect
        return [x for x in range(x0, x0 + w) if any(pred(self.px(x, y)) for y in range(y0, y0 + h))]


def luminance(c):
    """WCAG 2 relative luminance of an 8-bit RGB colour."""
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def rgb_of(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def hexrgb(c):
    return "#%02X%02X%02X" % c


def is_blue_text(c):
    return c[2] > 180 and c[0] < 120 and c[1] < 120


def is_dark(c):
    return max(c) < 110


class Window:
    def __init__(self, session, wid):
        self.session, self.wid = session, wid
        info = session.run(["xwininfo", "-id", wid])
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        self.x = int(fields["Absolute upper-left X"])
        self.y = int(fields["Absolute upper-left Y"])
        self.width = int(fields["Width"])
        self.height = int(fields["Height"])
        self.map_state = fields.get("Map State")
        # The menu bar sits above the client area and is the only other part.
        self.menubar = self.height - CLIENT_H

    def screen(self, cx, cy):
        return self.x + cx, self.y + self.menubar + cy

    def rect(self, r):
        x, y = self.screen(r[0], r[1])
        return (x, y, r[2], r[3])

    def prop(self, name):
        out = self.session.run(["xprop", "-id", self.wid, "-notype", name]).strip()
        # "NAME = value", or "NAME: window id # 0x..." for window properties.
        for sep in (" = ", ": "):
            if out.startswith(name + sep):
                return out[len(name + sep):]
        return None


def visible_windows(session, proc):
    """{window id: _NET_WM_NAME as xprop quotes it} for proc's visible windows."""
    out = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                       "--name", "."], check=False)
    names = {}
    for wid in out.split():
        props = {}
        for line in session.run(["xprop", "-id", wid, "-notype", "_NET_WM_PID", "_NET_WM_NAME"],
                                check=False).splitlines():
            key, _, value = line.partition(" = ")
            props[key.strip()] = value.strip()
        # xdotool also lists the window manager's own windows, which have no pid.
        if props.get("_NET_WM_PID") == str(proc.pid):
            names[wid] = props.get("_NET_WM_NAME", "")
    return names


def find_window(session, proc, title):
    """The visible window of proc titled exactly title, and what was seen."""
    # xdotool's own name match goes wrong on Japanese titles: compare here.
    names = visible_windows(session, proc)
    wid = next((w for w, n in names.items() if n == '"' + title + '"'), None)
    return wid, names


def click(session, x, y, repeat=1):
    session.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
    session.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1"])


def centre(win, r, dx=None, dy=None):
    return win.screen(r[0] + (r[2] // 2 if dx is None else dx), r[1] + (r[3] // 2 if dy is None else dy))


def start_program(session, program, folder, label, args=(), env=None, **kw):
    proc = session.start(label, [program, *args], cwd=folder, env=env or session.env, **kw)

    def mapped():
        if proc.poll() is not None:
            raise Failure(f"the program ended at start with {proc.returncode}: {session.log_of(label)}")
        # The title is checked later; here any visible window of the program.
        names = visible_windows(session, proc)
        return bool(names), names or "no visible window yet"

    win = Window(session, next(iter(poll("the window to be mapped", mapped))))
    return proc, win


def wait_drawn(session, win, shot_path):
    def drawn():
        shot = Shot(session, shot_path)
        seen = shot.px(*win.screen(6, 200))
        return seen == (0xFF, 0xFF, 0xE0), f"client margin {hexrgb(seen)}"

    poll("the client area to be painted", drawn)


def wait_active(session, win):
    def active():
        seen = session.run(["xdotool", "getactivewindow"], check=False).strip()
        return seen == win.wid, f"active window {seen or 'none'}, want {win.wid}"

    poll("the window to be active", active, timeout=5)


def wait_exit(proc, how, session):
    try:
        rc = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program was still running 10s after {how}")
    if rc != 0:
        raise Failure(f"the program exited with {rc} after {how}: {session.log_of(proc.name)}")
    note(f"process {proc.pid} ended with 0 after {how}")


def report_failure(failure, session, display_up, failure_shot, shows_output):
    """Says why a run failed, with a screenshot and the output of the
    processes for which shows_output(name) holds."""
    if not isinstance(failure, Failure):
        traceback.print_exc()
    print(f"\nFAIL: {failure}", flush=True)
    if display_up:
        try:
            Shot(session, failure_shot)
            print(f"screenshot of the failure: {failure_shot}", flush=True)
        except Exception as e:  # the failure itself matters more
            print(f"(no failure screenshot: {e})", flush=True)
    for proc in session.procs:
        if shows_output(proc.name):
            print(f"--- {proc.name} output:\n{session.log_of(proc.name)}", flush=True)


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True, help="the built target, which must exist")
    parser.add_argument("--artifacts", required=True, help="where the screenshot is kept")
    return parser.parse_args()


def install_build(args, root):
    """Installs the build into a prefix under root, as a package would lay
    it out, and gives the installed program's path."""
    if not os.access(args.program, os.X_OK):
        raise Failure(f"the program was not built: {args.program}")
    prefix = os.path.join(root, "prefix")
    result = subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", prefix],
                            capture_output=True, timeout=60)
    if result.returncode != 0:
        raise Failure(f"cmake --install failed: {result.stdout.decode()} {result.stderr.decode()}")
    return os.path.join(prefix, "bin", "mimoza-filename")


def main():
    args = parse_args()

    # The finally below still runs.
    exit_on_signals(lambda number: print(f"\nINTERRUPTED by signal {number}: cleaning up", flush=True))

    root = tempfile.mkdtemp(prefix="mimoza-e2e-")
    session = Session(root)
    os.makedirs(args.artifacts, exist_ok=True)
    final_shot = os.path.join(args.artifacts, "e2e_window.png")
    failure_shot = os.path.join(args.artifacts, "e2e_window-failure.png")
    for old in (final_shot, failure_shot):
        if os.path.exists(old):
            os.remove(old)
    display_up = False
    started = time.monotonic()
    try:
        step("install the build into a temporary prefix")
        program = install_build(args, root)
        if not os.access(program, os.X_OK):
            raise Failure(f"the install put no program at {program}")
        note(program)

        # Every run of the program has a home and a working folder of the
        # test's own, never those of whoever runs the test.
        home = os.path.join(root, "home")
        os.makedirs(home)

        step("0. without a display: one line, status 1, no abort")
        bare = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")}
        for platform in (None, "wayland", "xcb"):
            env = dict(bare, LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=root, HOME=home)
            if platform:
                env["QT_QPA_PLATFORM"] = platform
            try:
                result = subprocess.run([program], env=env, capture_output=True, timeout=15,
                                        stdin=subprocess.DEVNULL, cwd=home)
            except subprocess.TimeoutExpired:
                raise Failure(f"without a display (platform {platform}) the program did not end")
            err = result.stderr.decode("utf-8", "replace")
            note(f"platform {platform or '(default)'}: status {result.returncode}, said {err.strip()!r}")
            if result.returncode != 1 or err.count("\n") != 1 or "graphical desktop" not in err:
                raise Failure(f"want status 1 and one line naming the graphical desktop, got "
                              f"{result.returncode} and {err!r}")

        step("start Xvfb and IceWM")
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        _, display = session.start_xvfb(env=os.environ)
        display_up = True
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER",
                            "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                            "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")}
        env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                   LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb",
                   # No session bus: nothing may start one behind the test's back.
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(root, "no-bus"))
        session.env = env
        note(f"DISPLAY={env['DISPLAY']}")
        # Only cosmetic settings: a title font with Japanese glyphs, and no
        # task bar, so the screenshot shows the window as a person would.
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

        step("1. start the program in a folder holding work/ with three files")
        # Right under /tmp, so the folder tree shows it in full at a known row.
        start_dir = tempfile.mkdtemp(prefix="mz", dir="/tmp")
        session.dirs.append(start_dir)
        work = os.path.join(start_dir, "work")
        os.makedirs(work)
        for name, content in FILES.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(content)
        proc, win = start_program(session, program, start_dir, "program")
        note(f"window {win.wid} of process {proc.pid}")
        shot_path = os.path.join(root, "shot.png")
        wait_drawn(session, win, shot_path)

        step("2. title and geometry")
        seen_title = win.prop("_NET_WM_NAME")
        if seen_title != '"' + TITLE + '"':
            raise Failure(f"_NET_WM_NAME is {seen_title!r}, want {TITLE!r}")
        note(f"title {seen_title}")
        note(f"top-level at {win.x},{win.y} size {win.width}x{win.height}, menu bar {win.menubar}")
        if win.map_state != "IsViewable":
            raise Failure(f"map state {win.map_state}")
        if win.width != CLIENT_W:
            raise Failure(f"width {win.width}, want {CLIENT_W}")
        if not 10 <= win.menubar <= 60:
            raise Failure(f"height {win.height} leaves a menu bar of {win.menubar} px over {CLIENT_H}")
        if (win.x, win.y + win.menubar) != (CLIENT_X, CLIENT_Y):
            raise Failure(f"client area at {win.x},{win.y + win.menubar}, want {CLIENT_X},{CLIENT_Y}")

        step("3. allowed actions: close and minimize, no maximize")

        def actions_set():
            seen = win.prop("_NET_WM_ALLOWED_ACTIONS") or ""
            return "_NET_WM_ACTION_CLOSE" in seen, seen

        actions = poll("_NET_WM_ALLOWED_ACTIONS", actions_set, timeout=5)
        note(f"allowed: {actions}; motif hints: {win.prop('_MOTIF_WM_HINTS')}")
        if "_NET_WM_ACTION_MINIMIZE" not in actions:
            raise Failure(f"minimize not allowed: {actions}")
        if "MAXIMIZE" in actions:
            raise Failure(f"maximize allowed: {actions}")

        step("4. double-click work/ in the folder tree")
        shot = Shot(session, shot_path)
        file1 = win.rect((FILE1[0] + 3, FILE1[1] + 3, FILE1[2] - 24, FILE1[3] - 24))
        before = shot.count(file1, is_dark)
        if before:
            raise Failure(f"the file list shows {before} dark pixels before a folder is chosen; "
                          "the start folder holds no file")
        # The current folder's row is highlighted; work/ is the row below it.
        depth = len([p for p in os.path.realpath(start_dir).split("/") if p])
        background = (0xFF, 0xE0, 0xC0)
        x0, _ = win.screen(DIR1[0] + 2, 0)
        runs = []
        for y in range(DIR1[1] + 2, DIR1[1] + DIR1[3] - 2):
            row = [shot.px(x, win.screen(0, y)[1]) for x in range(x0, x0 + DIR1[2] - 6)]
            # The highlight fills its row from edge to edge, while no name
            # covers two thirds of a row; its white name may outweigh it on a
            # line of the letters, so the highlight is the commonest other colour.
            ink = [c for c in row if c != background]
            colour = max(set(ink) - {(255, 255, 255)}, key=ink.count, default=background)
            if len(ink) > 2 * len(row) // 3:
                if runs and runs[-1][0] + runs[-1][1] == y and runs[-1][2] == colour:
                    runs[-1][1] += 1
                else:
                    runs.append([y, 1, colour])
        if len(runs) != 1:
            raise Failure(f"want one highlighted row in the folder tree, saw {runs}")
        # Rows start inside the one-pixel frame and the highlight fills its row.
        top, height, colour = runs[0]
        current_row, offset = divmod(top - (DIR1[1] + 1), height)
        note(f"highlighted row {current_row} (+{offset} px), {height} px high, {hexrgb(colour)}; "
             f"the start folder is {depth} deep")
        if (current_row, offset) != (depth, 0):
            raise Failure(f"the highlighted row is not row {depth}, the start folder's")
        x, y = win.screen(DIR1[0] + 60, top + height + height // 2)
        click(session, x, y, repeat=2)

        def lists_work():
            shot = Shot(session, shot_path)
            dark_rows = [y for y in range(file1[1], file1[1] + file1[3])
                         if any(is_dark(shot.px(x, y)) for x in range(file1[0], file1[0] + file1[2]))]
            lines = sum(1 for i, y in enumerate(dark_rows) if i == 0 or dark_rows[i - 1] != y - 1)
            return lines == len(FILES), f"{lines} text lines in the file list"

        poll("the file list to show the three files of work/", lists_work, timeout=5)
        note("the file list shows three lines")

        step("5. choose C and 2, type the name, press Enter")
        label5 = win.rect((LABEL5[0] + 2, LABEL5[1] + 2, LABEL5[2] - 4, LABEL5[3] - 4))
        shot = Shot(session, shot_path)
        if shot.count(label5, is_blue_text):
            raise Failure("the preview shows text before any choice")
        click(session, *win.screen(FRAME1[0] + OPTION3_IN_FRAME[0] + 7, FRAME1[1] + OPTION3_IN_FRAME[1] + 14))
        click(session, *win.screen(FRAME2[0] + OPTION14_IN_FRAME[0] + 7, FRAME2[1] + OPTION14_IN_FRAME[1] + 14))

        def preview_shown():
            cols = Shot(session, shot_path).columns(label5, is_blue_text)
            return bool(cols), f"blue columns {cols[:1]}..{cols[-1:]}"

        poll("the preview of the options", preview_shown, timeout=5)
        options_right = Shot(session, shot_path).columns(label5, is_blue_text)[-1]
        click(session, *centre(win, TEXT1))
        session.run(["xdotool", "type", "--delay", "60", PREFIX[:2]])
        session.run(["xdotool", "key", "Return"])

        def preview_grew():
            cols = Shot(session, shot_path).columns(label5, is_blue_text)
            return bool(cols) and cols[-1] >= options_right + 10, \
                f"preview ends at x={cols[-1] if cols else None}, was {options_right}"

        poll("the typed name in the preview", preview_grew, timeout=5)
        note("preview shows text in blue, wider after the name was typed")

        step("6. convert, then dismiss the message")
        click(session, *centre(win, COMMAND1))

        def message_up():
            if proc.poll() is not None:
                raise Failure(f"the program ended with {proc.returncode}")
            wid, names = find_window(session, proc, "お知らせ")
            return wid is not None, wid or names

        box = Window(session, poll("the message box", message_up))
        owner = box.prop("WM_TRANSIENT_FOR") or ""
        state = box.prop("_NET_WM_STATE") or ""
        note(f"message box {box.wid}: {box.prop('_NET_WM_NAME')}, transient for {owner}, state {state}")
        if not owner.endswith(hex(int(win.wid))) or "_NET_WM_STATE_MODAL" not in state:
            raise Failure(f"the message box is not a modal box of window {hex(int(win.wid))}")
        wait_active(session, box)
        session.run(["xdotool", "key", "Return"])
        poll("the message box to close",
             lambda: (find_window(session, proc, "お知らせ")[0] is None, "still shown"), timeout=5)
        seen = {}
        for name in sorted(os.listdir(work)):
            with open(os.path.join(work, name), "rb") as f:
                seen[name] = f.read()
        want = {PREFIX + name: content for name, content in FILES.items()}
        if seen != want:
            raise Failure(f"work/ holds {seen}, want {want}")
        if sorted(os.listdir(start_dir)) != ["work"]:
            raise Failure(f"the start folder now holds {os.listdir(start_dir)}")
        note(f"work/ holds {sorted(seen)} with their contents")

        step("7. colours")
        shot = Shot(session, final_shot)
        note(f"screenshot kept at {final_shot}")
        # (name, client point, colour, slack). Flat fills are exact; inside a
        # frame's box the style lays a faint shade over the frame's colour.
        samples = [
            ("client margin", (6, 200), 0xFFFFE0, 0),
            ("client margin right", (670, 300), 0xFFFFE0, 0),
            ("Label2", (600, 52), 0xFFE0C0, 0),
            ("Dir1", (DIR1[0] + 100, DIR1[1] + 200), 0xFFE0C0, 0),
            ("File1", (FILE1[0] + 100, FILE1[1] + 200), 0xC0FFFF, 0),
            ("Frame1 caption strip", (FRAME1[0] + 100, FRAME1[1] + 5), 0xC0FFC0, 0),
            ("Frame1 box", (FRAME1[0] + 5, FRAME1[1] + 150), 0xC0FFC0, 4),
            ("Option3", (FRAME1[0] + OPTION3_IN_FRAME[0] + 46, FRAME1[1] + OPTION3_IN_FRAME[1] + 3), 0xC0FFC0, 0),
            ("Frame2 caption strip", (FRAME2[0] + 100, FRAME2[1] + 5), 0xC0FFFF, 0),
            ("Frame2 box", (FRAME2[0] + 5, FRAME2[1] + 150), 0xC0FFFF, 4),
            ("Option14", (FRAME2[0] + OPTION14_IN_FRAME[0] + 46, FRAME2[1] + OPTION14_IN_FRAME[1] + 3), 0xC0FFFF, 0),
            ("Text1", (TEXT1[0] + 280, TEXT1[1] + 16), 0xFFC0C0, 0),
            ("Label5", (LABEL5[0] + 230, LABEL5[1] + 12), 0xFFC0C0, 0),
        ]
        wrong = []
        for name, (cx, cy), rgb, slack in samples:
            want = ((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255)
            got = shot.px(*win.screen(cx, cy))
            note(f"{name:20} at client {cx},{cy}: {hexrgb(got)} (want {hexrgb(want)})")
            if any(abs(a - b) > slack for a, b in zip(got, want)):
                wrong.append(name)
        # The button face is its own flat grey: neutral, and near #C0C0C0 (a
        # white face would be the system colour).
        face = [shot.px(*win.screen(COMMAND2[0] + 8, COMMAND2[1] + y)) for y in range(4, COMMAND2[3] - 4)]
        mean = sum(c[0] for c in face) / len(face)
        note(f"Command2 face from {hexrgb(face[0])} to {hexrgb(face[-1])}, mean grey {mean:.0f} (want about 192)")
        if any(len(set(c)) != 1 for c in face) or abs(mean - 0xC0) > 0x20:
            wrong.append("Command2")
        if wrong:
            raise Failure(f"wrong colours: {', '.join(wrong)}")

        step("7b. the name box's right-click menu in Japanese under the C locale")
        # Its first entry is Undo with its shortcut Ctrl+Z beside it, in one
        # font: "Undo" is narrower than "Ctrl+Z", "元に戻す(U)" far wider.

        def program_windows():
            out = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                              check=False)
            return set(out.split())

        before = program_windows()
        session.run(["xdotool", "mousemove", "--sync", *map(str, centre(win, TEXT1))])
        session.run(["xdotool", "click", "3"])
        menu_id = poll("the name box's menu", lambda: (
            len(program_windows() - before) == 1, program_windows() - before), timeout=5)
        menu = Window(session, next(iter(menu_id)))
        menu.menubar = 0  # a pop-up: all of it is the menu's face

        def first_entry():
            """Widths of the first line's entry and shortcut, once drawn."""
            shot = Shot(session, shot_path)
            rows = [y for y in range(menu.height)
                    if any(is_dark(shot.px(*menu.screen(x, y))) for x in range(4, menu.width - 4))]
            first = [y for i, y in enumerate(rows) if y - rows[0] == i]  # the first line of text
            ink = shot.columns((*menu.screen(4, first[0]), menu.width - 8, len(first)),
                               is_dark) if rows else []
            # The widest gap parts the entry from its shortcut.
            gap, split = max(((b - a, i) for i, (a, b) in enumerate(zip(ink, ink[1:]))),
                             default=(0, 0))
            if gap < 10:
                return False, f"no entry and shortcut on the first line yet ({len(rows)} rows of ink)"
            return True, (ink[split] - ink[0] + 1, ink[-1] - ink[split + 1] + 1)

        label, shortcut = poll("the menu's first entry to be drawn", first_entry, timeout=5)
        note(f"menu {menu.width}x{menu.height}; first entry {label} px, its shortcut {shortcut} px")
        session.run(["xdotool", "key", "Escape"])
        poll("the menu to close", lambda: (not program_windows() - before, "still open"), timeout=5)
        if label < 1.3 * shortcut:
            raise Failure(f"the first entry is {label} px beside {shortcut} px of Ctrl+Z: "
                          "Qt's own texts are not in Japanese")

        step("8a. end through the finish button")
        click(session, *centre(win, COMMAND2))
        wait_exit(proc, "a click on お　わ　り", session)

        step("8b. start again with Qt's own options, which change nothing; close by Alt+F4")
        options = ["-qwindowtitle", "Other", "-qwindowgeometry", "300x200+400+300",
                   "-style", "Windows", "-reverse", "-platform", "offscreen"]
        proc, win = start_program(session, program, start_dir, "program-2", options)
        wait_drawn(session, win, shot_path)
        seen_title = win.prop("_NET_WM_NAME")
        note(f"with {' '.join(options)}: title {seen_title}, client at "
             f"{win.x},{win.y + win.menubar}, {win.width} wide")
        if seen_title != '"' + TITLE + '"':
            raise Failure(f"an option changed the title to {seen_title}")
        if (win.x, win.y + win.menubar, win.width) != (CLIENT_X, CLIENT_Y, CLIENT_W):
            raise Failure("an option changed the place or size of the window")
        click(session, *win.screen(6, 200))
        wait_active(session, win)
        session.run(["xdotool", "key", "alt+F4"])
        wait_exit(proc, "Alt+F4", session)

        step("9. a dark desktop: qt6ct's dark palette and the Adwaita-Dark style")
        config = os.path.join(home, ".config", "qt6ct")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "qt6ct.conf"), "w") as f:
            f.write("[Appearance]\ncustom_palette=true\n"
                    "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\nstyle=Fusion\n")
        dark_env = dict(env, QT_QPA_PLATFORMTHEME="qt6ct", QT_STYLE_OVERRIDE="Adwaita-Dark")
        proc, win = start_program(session, program, start_dir, "program-dark", env=dark_env)
        wait_drawn(session, win, shot_path)
        dark_shot = os.path.join(args.artifacts, "e2e_window-dark.png")
        shot = Shot(session, dark_shot)
        note(f"screenshot kept at {dark_shot}")
        # The menu bar keeps the window's classic light look on a dark desktop.
        bar = shot.px(win.x + win.width - 20, win.y + win.menubar // 2)
        note(f"menu bar {hexrgb(bar)}")
        if luminance(bar) < 0.5:
            raise Failure(f"the menu bar is {hexrgb(bar)}: it took the desktop's dark theme")

        def commonest(rect):
            x0, y0, w, h = rect
            counts = {}
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    c = shot.px(x, y)
                    counts[c] = counts.get(c, 0) + 1
            return max(counts, key=counts.get)

        # (what, client rectangle, face, text, the text colour is the system's)
        texts = [
            ("PASS of the letters", (FRAME1[0] + 34, FRAME1[1] + 26, 80, 30), 0xC0FFC0, 0x000000, True),
            ("PASS of the digits", (FRAME2[0] + 34, FRAME2[1] + 29, 70, 27), 0xC0FFFF, 0x000000, True),
            ("お　わ　り", (COMMAND2[0] + 4, COMMAND2[1] + 4, COMMAND2[2] - 8, COMMAND2[3] - 8), 0xC0C0C0, 0x000000, True),
            ("変　　換", (COMMAND1[0] + 4, COMMAND1[1] + 4, COMMAND1[2] - 8, COMMAND1[3] - 8), 0xFFFFFF, 0x000000, True),
            ("letter A", (FRAME1[0] + 32, FRAME1[1] + 64, 28, 24), 0xC0FFC0, 0xFF0000, False),
            ("digit 9", (FRAME2[0] + 86, FRAME2[1] + 172, 28, 24), 0xC0FFFF, 0xFF0000, False),
            ("drive", (DRIVE1[0] + 4, DRIVE1[1] + 4, DRIVE1[2] - 30, DRIVE1[3] - 8), 0xFFE0C0, 0x0000FF, False),
            ("Label7", (LABEL7[0], LABEL7[1], LABEL7[2], LABEL7[3] - 2), 0xFFFFE0, 0xFF0000, False),
        ]
        wrong = []
        for name, rect, face, ink, system in texts:
            area = win.rect(rect)
            seen_face = commonest(area)
            inked = shot.count(area, lambda c: c == rgb_of(ink))
            ratio = contrast(seen_face, rgb_of(ink))
            note(f"{name:20} face {hexrgb(seen_face)} (want {hexrgb(rgb_of(face))}), "
                 f"{inked} pixels of {hexrgb(rgb_of(ink))}, contrast {ratio:.1f}:1")
            if seen_face != rgb_of(face) or inked < 5 or (system and ratio < 4.5):
                wrong.append(name)

        # The drive list's drop-down: the chosen drive, white on navy.
        click(session, *centre(win, DRIVE1))
        drop = win.rect((DRIVE1[0], DRIVE1[1] + DRIVE1[3], DRIVE1[2], 20))

        def dropped():
            s = Shot(session, shot_path)
            navy = s.count(drop, lambda c: c == (0, 0, 0x80))
            white = s.count(drop, lambda c: c == (255, 255, 255))
            return navy >= 50 and white >= 10, f"{navy} navy and {white} white pixels"

        note("drop-down: " + poll("the drive list's drop-down, white on navy", dropped, timeout=5))
        session.run(["xdotool", "key", "Escape"])
        poll("the drop-down to close",
             lambda: (Shot(session, shot_path).count(drop, lambda c: c == (0, 0, 0x80)) == 0,
                      "still open"), timeout=5)
        if wrong:
            raise Failure(f"unreadable or wrong on a dark desktop: {', '.join(wrong)}")

        # The desktop's theme reached the program: the message boxes follow it
        # and are dark. (F10, Down, H: the menu from the keyboard.)
        help_title = "　　ヘ　ル　プ　？"
        session.run(["xdotool", "key", "F10", "Down", "h"])

        def help_up():
            if proc.poll() is not None:
                raise Failure(f"the program ended with {proc.returncode}")
            wid, names = find_window(session, proc, help_title)
            return wid is not None, wid or names

        box = Window(session, poll("the help message", help_up))
        wait_active(session, box)
        s = Shot(session, shot_path)
        counts = {}
        for y in range(box.y, box.y + box.height, 2):
            for x in range(box.x, box.x + box.width, 2):
                c = s.px(x, y)
                counts[c] = counts.get(c, 0) + 1
        face = max(counts, key=counts.get)
        note(f"help message face {hexrgb(face)}")
        if luminance(face) > 0.2:
            raise Failure(f"the message box is {hexrgb(face)}: the dark theme did not apply")
        session.run(["xdotool", "key", "Return"])
        poll("the help message to close",
             lambda: (find_window(session, proc, help_title)[0] is None, "still shown"), timeout=5)
        click(session, *centre(win, COMMAND2))
        wait_exit(proc, "a click on お　わ　り", session)

        print(f"\nPASS e2e_window in {time.monotonic() - started:.1f}s", flush=True)
        return 0
    except Exception as failure:
        report_failure(failure, session, display_up, failure_shot,
                       lambda name: name.startswith("program"))
        return 1
    finally:
        session.end()


if __name__ == "__main__":
    sys.exit(main())
