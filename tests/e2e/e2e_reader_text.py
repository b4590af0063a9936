#!/usr/bin/env python3
"""Asks the installed program's name box every text question a screen reader
asks over AT-SPI, and fails when one is not answered.

In a private X session (Xvfb and IceWM) with a session bus and an
accessibility bus of its own (at-spi-bus-launcher), the program runs with its
accessibility on, as under a screen reader. A name is put into the box over
AT-SPI; then, for the empty box, a Latin name and a Japanese one, the text at,
before and after the start, the middle and the end is asked for by every
boundary (character, word start and end, sentence start and end, line start
and end) and every granularity. A question unanswered within five seconds is
a window that has frozen. Everything started is ended, and everything made is
removed, however it finishes.
"""

import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, HERE)
from xsession import Failure, Session, exit_on_signals, poll  # noqa: E402
from e2e_window import (install_build, parse_args, report_failure, start_program,  # noqa: E402
                        wait_drawn)
# A session bus that starts no service on demand: the accessibility bus is
# started by the test itself.
from e2e_input_method import start_session_bus  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
NAME_BOX = "追加するFileName"
TEXTS = ["", "ab cd", "ミモザの花。白い ab"]
ANSWER_WITHIN_MS = 5000


def step(text):
    print(f"\n== {text}", flush=True)


def note(text):
    print(f"   {text}", flush=True)


def find(node, want, depth=0):
    """The first accessible under node that want(node) accepts."""
    if want(node):
        return node
    if depth > 12:
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found = find(child, want, depth + 1)
            if found is not None:
                return found
    return None


def main():
    args = parse_args()
    exit_on_signals(lambda number: print(f"\nINTERRUPTED by signal {number}: cleaning up", flush=True))

    root = tempfile.mkdtemp(prefix="mimoza-reader-")
    session = Session(root)
    os.makedirs(args.artifacts, exist_ok=True)
    failure_shot = os.path.join(args.artifacts, "e2e_reader_text-failure.png")
    if os.path.exists(failure_shot):
        os.remove(failure_shot)
    display_up = False
    started = time.monotonic()
    try:
        step("what the accessibility bus needs")
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise Failure(f"missing {BUS_LAUNCHER}: scripts/deps.sh test installs it")
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi, GLib
        except (ImportError, ValueError) as missing:
            raise Failure(f"no AT-SPI for Python ({missing}): scripts/deps.sh test installs it")

        step("install the build into a temporary prefix")
        program = install_build(args, root)
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        start_dir = os.path.join(root, "photos")
        for folder in (home, start_dir):
            os.makedirs(folder)
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(start_dir, "a.txt"), "wb") as f:
            f.write(b"first\n")

        step("start Xvfb, a session bus, the accessibility bus and IceWM")
        _, display = session.start_xvfb(env=os.environ)
        display_up = True
        bus = os.path.join(runtime, "bus")
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "TERM")}
        env.update(HOME=home, DISPLAY=display, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, QT_QPA_PLATFORM="xcb",
                   # As under a screen reader, whatever the desktop's setting.
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        session.env = env
        start_session_bus(session, root, bus)
        session.start("at-spi-bus", [BUS_LAUNCHER, "--launch-immediately"])
        poll("the accessibility bus",
             lambda: ("AT_SPI_BUS" in session.run(["xprop", "-root", "AT_SPI_BUS"], check=False),
                      "no AT_SPI_BUS on the root window"))
        session.start("icewm", ["icewm"])

        step("start the program and find its name box over AT-SPI")
        proc, win = start_program(session, program, start_dir, "program", env=env)
        wait_drawn(session, win, os.path.join(root, "shot.png"))
        # This process is the screen reader: on the test's buses.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = env[key]
        Atspi.init()
        Atspi.set_timeout(ANSWER_WITHIN_MS, ANSWER_WITHIN_MS)

        def name_box():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == proc.pid:
                    box = find(app, lambda n: n.get_name() == NAME_BOX)
                    return box is not None, box
            return False, "the program is not on the accessibility bus"

        box = poll("the name box over AT-SPI", name_box, timeout=20, interval=0.5)
        note(f"{NAME_BOX}: role {box.get_role_name()}")

        def answer(what, call):
            """call()'s answer; a refusal is an answer too, silence is not."""
            begun = time.monotonic()
            try:
                return call()
            except GLib.Error as error:
                waited = time.monotonic() - begun
                if waited * 1000 >= ANSWER_WITHIN_MS - 500 or "imeout" in error.message \
                        or "NoReply" in error.message:
                    raise Failure(f"{what}: no answer in {waited:.1f}s ({error.message}): "
                                  "the window has frozen")
                return f"refused: {error.message}"

        boundaries = [b for b in Atspi.TextBoundaryType.__enum_values__.values()]
        granularities = [g for g in Atspi.TextGranularity.__enum_values__.values()]
        for text in TEXTS:
            step(f"every question about {text!r}")
            answer("setting the text", lambda: Atspi.EditableText.set_text_contents(box, text))
            seen = answer("the whole text", lambda: Atspi.Text.get_text(box, 0, -1))
            if seen != text:
                raise Failure(f"the box holds {seen!r}, want {text!r}")
            length = len(text)
            asked = 0
            for offset in sorted({0, length // 2, length, -1}):
                for boundary in boundaries:
                    for name, ask in (("at", Atspi.Text.get_text_at_offset),
                                      ("before", Atspi.Text.get_text_before_offset),
                                      ("after", Atspi.Text.get_text_after_offset)):
                        what = f"text {name} {offset} by {boundary.value_nick} in {text!r}"
                        got = answer(what, lambda: ask(box, offset, boundary))
                        asked += 1
                        if not isinstance(got, str) and not (
                                got.content == text[got.start_offset:got.end_offset]
                                or got.start_offset < 0):
                            raise Failure(f"{what}: {got.content!r} is not the text from "
                                          f"{got.start_offset} to {got.end_offset}")
                for granularity in granularities:
                    what = f"string at {offset} by {granularity.value_nick} in {text!r}"
                    answer(what, lambda: Atspi.Text.get_string_at_offset(box, offset, granularity))
                    asked += 1
            got = answer("the word at the end",
                         lambda: Atspi.Text.get_text_at_offset(box, length,
                                                               Atspi.TextBoundaryType.WORD_START))
            note(f"{asked} questions answered; the word at the end is {got.content!r} "
                 f"({got.start_offset}..{got.end_offset})")
        if proc.poll() is not None:
            raise Failure(f"the program ended with {proc.returncode}")
        print(f"\nPASS e2e_reader_text in {time.monotonic() - started:.1f}s", flush=True)
        return 0
    except Exception as failure:
        report_failure(failure, session, display_up, failure_shot, lambda name: name == "program")
        return 1
    finally:
        session.end()


if __name__ == "__main__":
    sys.exit(main())
