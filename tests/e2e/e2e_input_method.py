#!/usr/bin/env python3
"""Types names into the installed program through a real input method.

fcitx5 with Mozc, as a Japanese user has it: in a private X session (Xvfb and
IceWM) with a session bus of its own, the program and the input method run as
an unprivileged user (Mozc will not run as root), with a temporary home and
working folder. Keys are real X key events (xdotool). A name is composed,
converted and committed, the preview is read by its pixels and the renamed
files on disk show which name the batch took: the committed one after one
Enter, and never a name the user erased; a click on 変　　換 while a name is
still composed renames nothing, since the commit it brings changes the name,
and the next click takes the name the preview then shows. Everything started
is ended, Mozc's
server included, and everything made is removed, however it finishes.
"""

import os
import pwd
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, HERE)
from xsession import Failure, Session, exit_on_signals, poll  # noqa: E402
from e2e_window import (COMMAND1, COMMAND2, FILE1, FRAME1, LABEL5, TEXT1, Shot, Window,  # noqa: E402
                        centre, click, find_window, install_build, is_blue_text, is_dark,
                        parse_args, report_failure, start_program, wait_active, wait_drawn,
                        wait_exit)

QT_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/" \
            "libfcitx5platforminputcontextplugin.so"
MOZC_ADDON = "/usr/share/fcitx5/addon/mozc.conf"
# The letters' PASS button, in its frame.
OPTION11_IN_FRAME = (12, 24, 103, 34)

# Mozc the only input method of the group, and on in every window from the
# start: no hot key is needed to switch it on.
FCITX_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>{address}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_session_bus(session, root, bus, **options):
    """Starts a session bus of the test's own at the socket path bus, from
    BUS_CONFIG, and waits for it."""
    bus_config = os.path.join(root, "bus.conf")
    with open(bus_config, "w") as f:
        f.write(BUS_CONFIG.format(address="unix:path=" + bus))
    session.start("dbus", ["dbus-daemon", "--config-file=" + bus_config, "--nofork",
                           "--nopidfile"], **options)
    poll("the session bus", lambda: (os.path.exists(bus), "no socket yet"))
FCITX_CONFIG = "[Behavior]\nActiveByDefault=True\nShareInputState=All\n"


def step(text):
    print(f"\n== {text}", flush=True)


def note(text):
    print(f"   {text}", flush=True)


def user_of_test():
    """The account the session runs as: nobody under root, else oneself."""
    if os.geteuid() == 0:
        entry = pwd.getpwnam("nobody")
        return entry.pw_uid, entry.pw_gid
    return os.getuid(), os.getgid()


def chown_tree(path, uid, gid):
    for parent, dirs, files in os.walk(path):
        os.chown(parent, uid, gid)
        for name in files:
            os.chown(os.path.join(parent, name), uid, gid)


def end_marked(marker):
    """Ends what the session's processes started on their own and left
    running (Mozc's server): every process that carries the marker in its
    environment."""
    ended = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if marker.encode() in environ and int(pid) != os.getpid():
            try:
                os.kill(int(pid), 15)
                ended.append(pid)
            except OSError:
                pass
    return ended


def listing(folder):
    return sorted(os.listdir(folder))


def main():
    args = parse_args()
    exit_on_signals(lambda number: print(f"\nINTERRUPTED by signal {number}: cleaning up", flush=True))

    root = tempfile.mkdtemp(prefix="mimoza-ime-")
    marker = "MIMOZA_IME_SESSION=" + root
    session = Session(root)
    os.makedirs(args.artifacts, exist_ok=True)
    failure_shot = os.path.join(args.artifacts, "e2e_input_method-failure.png")
    if os.path.exists(failure_shot):
        os.remove(failure_shot)
    display_up = False
    started = time.monotonic()
    try:
        step("what the input method needs")
        for path in (QT_PLUGIN, MOZC_ADDON):
            if not os.path.exists(path):
                raise Failure(f"missing {path}: scripts/deps.sh test installs it")

        step("install the build into a temporary prefix")
        # The unprivileged user reaches the program and its own folders.
        os.chmod(root, 0o755)
        program = install_build(args, root)

        uid, gid = user_of_test()
        as_user = dict(user=uid, group=gid, extra_groups=[]) if os.geteuid() == 0 else {}
        note(f"the session runs as uid {uid}")
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        start_dir = os.path.join(root, "photos")
        for folder in (home, runtime, os.path.join(start_dir, "two")):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        os.makedirs(os.path.join(home, ".config", "fcitx5"))
        with open(os.path.join(home, ".config", "fcitx5", "profile"), "w") as f:
            f.write(FCITX_PROFILE)
        with open(os.path.join(home, ".config", "fcitx5", "config"), "w") as f:
            f.write(FCITX_CONFIG)
        os.makedirs(os.path.join(home, ".icewm"))
        with open(os.path.join(home, ".icewm", "preferences"), "w") as f:
            f.write('TitleFontNameXft="IPAPGothic:size=12"\nShowTaskBar=0\n')
        files = {"a.txt": b"first\n", "b.txt": b"second\n"}
        for name, content in files.items():
            with open(os.path.join(start_dir, name), "wb") as f:
                f.write(content)
        with open(os.path.join(start_dir, "two", "c.txt"), "wb") as f:
            f.write(b"third\n")
        for folder in (home, runtime, start_dir):
            chown_tree(folder, uid, gid)

        step("start Xvfb, a session bus, IceWM and fcitx5 with Mozc")
        _, display = session.start_xvfb(env=os.environ)
        display_up = True
        bus = os.path.join(runtime, "bus")
        keep = ("PATH", "TERM")
        env = {k: v for k, v in os.environ.items() if k in keep}
        env.update(HOME=home, USER="nobody" if as_user else os.environ.get("USER", ""),
                   DISPLAY=display, XDG_RUNTIME_DIR=runtime, LC_ALL="ja_JP.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, QT_QPA_PLATFORM="xcb",
                   QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx", GTK_IM_MODULE="fcitx")
        env.update([marker.split("=", 1)])
        session.env = env
        # A bus that starts no service on demand: the desktop's session bus
        # would start a second fcitx5 when the first call for it comes before
        # the test's own has taken its name.
        start_session_bus(session, root, bus, **as_user)
        wm = session.start("icewm", ["icewm"], **as_user)

        def wm_running():
            if wm.poll() is not None:
                raise Failure(f"icewm ended with {wm.returncode}: {session.log_of('icewm')}")
            out = session.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out, out.strip()

        poll("the window manager", wm_running)
        fcitx = session.start("fcitx5", ["fcitx5", "--disable=wayland,waylandim"], **as_user)

        def remote(*options):
            result = subprocess.run(["fcitx5-remote", *options], env=env, capture_output=True,
                                    timeout=15, **as_user)
            return result.stdout.decode().strip()

        def mozc_ready():
            if fcitx.poll() is not None:
                raise Failure(f"fcitx5 ended with {fcitx.returncode}: {session.log_of('fcitx5')}")
            seen = remote("-q")
            return seen == "Default", f"group {seen!r}"

        # fcitx5 loads its addons first, Mozc's among them: slow on a busy machine.
        poll("fcitx5 on the session bus", mozc_ready, timeout=60, interval=0.5)

        step("1. start the program in a folder of two files and a sub-folder")
        proc, win = start_program(session, program, start_dir, "program", env=env, **as_user)
        shot_path = os.path.join(root, "shot.png")
        wait_drawn(session, win, shot_path)
        wait_active(session, win)
        label5 = win.rect((LABEL5[0] + 2, LABEL5[1] + 2, LABEL5[2] - 4, LABEL5[3] - 4))

        def preview_end():
            cols = Shot(session, shot_path).columns(label5, is_blue_text)
            return cols[-1] if cols else None

        # PASS shows the preview without a name: the left end that each
        # name's characters are measured from.
        click(session, *win.screen(FRAME1[0] + OPTION11_IN_FRAME[0] + 7,
                                   FRAME1[1] + OPTION11_IN_FRAME[1] + 17))
        text1 = win.rect((TEXT1[0] + 2, TEXT1[1] + 2, TEXT1[2] - 4, TEXT1[3] - 4))

        def box_text():
            """Whether the box shows text: more blue columns than the caret's."""
            return len(Shot(session, shot_path).columns(text1, is_blue_text)) > 3

        def shown():
            end = preview_end()
            return end is not None, end

        bare = poll("the preview of PASS", shown, timeout=10)
        note(f"\\*** ends at x={bare}")

        def mozc_on():
            seen = (remote(), remote("-n"))
            return seen == ("2", "mozc"), f"state and input method {seen}"

        def type_commit_enter(reading, committed):
            """Types the reading, converts it with Space and commits it with
            Enter; then presses Enter once more. The preview must lag one
            character behind the commit, and take the whole name on Enter."""
            before = preview_end()
            session.run(["xdotool", "type", "--delay", "80", reading])
            # The composition shows in the box and is no key press.
            poll("the composition in the name box", lambda: (box_text(), "the box is empty"),
                 timeout=20)
            if preview_end() != before:
                raise Failure(f"composing {reading} changed the preview")
            session.run(["xdotool", "key", "--delay", "150", "space", "Return"])

            def changed(than):
                end = preview_end()
                return end is not None and end != than, end

            lag = poll("the committed characters in the preview", lambda: changed(before), timeout=20)
            session.run(["xdotool", "key", "Return"])
            whole = poll("Enter to complete the name", lambda: changed(lag), timeout=10)
            # Japanese characters are all of one width: the commit shows all
            # but the last of them.
            share = (lag - bare) / (whole - bare)
            want = (len(committed) - 1) / len(committed)
            note(f"{committed}: {share:.2f} of the name shown after the commit (want {want:.2f}), "
                 f"the whole after Enter")
            if abs(share - want) > 0.1:
                raise Failure(f"after committing {committed} the preview shows {share:.2f} "
                              f"of the name, want {want:.2f}")
            return whole

        def convert(folder, want):
            click(session, *centre(win, COMMAND1))

            def message_up():
                if proc.poll() is not None:
                    raise Failure(f"the program ended with {proc.returncode}")
                wid, names = find_window(session, proc, "お知らせ")
                return wid is not None, wid or names

            wait_active(session, Window(session, poll("the completion message", message_up)))
            session.run(["xdotool", "key", "Return"])
            poll("the message to close",
                 lambda: (find_window(session, proc, "お知らせ")[0] is None, "still shown"),
                 timeout=10)
            seen = listing(folder)
            note(f"{folder} holds {seen}")
            if seen != want:
                raise Failure(f"{folder} holds {seen}, want {want}")

        step("2. mimoza, Space, Enter (Mozc commits ミモザ), Enter")
        click(session, *centre(win, TEXT1))
        poll("Mozc to be on in the name box", mozc_on, timeout=30, interval=0.5)
        type_commit_enter("mimoza", "ミモザ")

        step("3. convert: the files take ミモザ")
        convert(start_dir, sorted(["ミモザ" + n for n in files] + ["two"]))
        with open(os.path.join(start_dir, "ミモザa.txt"), "rb") as f:
            if f.read() != files["a.txt"]:
                raise Failure("ミモザa.txt does not hold a.txt's content")

        step("4. open two/ from the folder list by keys")
        # From the name box, Tab goes to Drive1 and then Dir1, whose current
        # row is the start folder; two/ is the row below it.
        click(session, *centre(win, TEXT1))
        session.run(["xdotool", "key", "--delay", "150", "Tab", "Tab", "Down", "Return"])
        file1 = win.rect((FILE1[0] + 3, FILE1[1] + 3, FILE1[2] - 24, FILE1[3] - 24))

        def lists(count):
            shot = Shot(session, shot_path)
            rows = [y for y in range(file1[1], file1[1] + file1[3])
                    if any(is_dark(shot.px(x, y)) for x in range(file1[0], file1[0] + file1[2]))]
            lines = sum(1 for i, y in enumerate(rows) if i == 0 or rows[i - 1] != y - 1)
            return lines == count, f"{lines} text lines in the file list"

        poll("the file list to show two/'s one file", lambda: lists(1), timeout=10)

        step("5. Ctrl+A, Backspace, tarou, Space, Enter, Enter: the erased name is gone")
        # Away from the last click: xdotool waits for the pointer to move.
        click(session, *centre(win, TEXT1, dx=40))
        poll("Mozc to be on in the name box", mozc_on, timeout=10, interval=0.5)
        session.run(["xdotool", "key", "--delay", "150", "ctrl+a", "BackSpace"])
        poll("the name box to empty", lambda: (not box_text(), "text still shown"), timeout=10)
        taro_end = type_commit_enter("tarou", "太郎")
        convert(os.path.join(start_dir, "two"), ["太郎c.txt"])

        step("6. list two/ afresh, by way of its parent")
        # The list still holds c.txt, renamed since: up to photos/ and back, so
        # that a wrong rename below would show on disk.
        click(session, *centre(win, TEXT1, dx=40))
        session.run(["xdotool", "key", "--delay", "150", "Tab", "Tab", "Up", "Return"])
        poll("the file list to show photos/' two files", lambda: lists(2), timeout=10)
        session.run(["xdotool", "key", "--delay", "150", "Down", "Return"])
        poll("the file list to show two/'s one file", lambda: lists(1), timeout=10)

        step("7. Ctrl+A, hana (はな composed, not committed), a click on 変　　換")
        # The click takes the focus from the name box, and Mozc commits はな
        # there: the name changes under the click, which renames nothing. The
        # preview then shows the name as captured, は, one character behind.
        click(session, *centre(win, TEXT1, dx=80))
        poll("Mozc to be on in the name box", mozc_on, timeout=10, interval=0.5)
        session.run(["xdotool", "key", "ctrl+a"])
        session.run(["xdotool", "type", "--delay", "80", "hana"])
        poll("the composition in the name box", lambda: (box_text(), "the box is empty"),
             timeout=20)
        if preview_end() != taro_end:
            raise Failure("composing hana changed the preview")
        # Off the centre, which the next click takes: xdotool waits for the
        # pointer to move.
        click(session, *centre(win, COMMAND1, dx=20))
        ha_end = poll("the commit to show in the preview",
                      lambda: (preview_end() not in (None, taro_end), preview_end()), timeout=10)
        char = (taro_end - bare) / 2
        note(f"the preview holds {(ha_end - bare) / char:.2f} characters after the click")
        if abs((ha_end - bare) / char - 1) > 0.2:
            raise Failure(f"the preview holds {(ha_end - bare) / char:.2f} characters, want は")
        # A run's message (finished, or an error) would come with the click's
        # release, at once.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            names = find_window(session, proc, "お知らせ")[1]
            if len(names) > 1:
                raise Failure(f"the click that brought the commit ran: windows {names}")
            time.sleep(0.2)
        two = listing(os.path.join(start_dir, "two"))
        note(f"two/ holds {two}")
        if two != ["太郎c.txt"]:
            raise Failure(f"two/ holds {two} after the click that brought the commit")

        step("8. the next click takes the name the preview shows")
        convert(os.path.join(start_dir, "two"), ["は太郎c.txt"])

        Shot(session, os.path.join(args.artifacts, "e2e_input_method.png"))
        click(session, *centre(win, COMMAND2))
        wait_exit(proc, "a click on お　わ　り", session)
        print(f"\nPASS e2e_input_method in {time.monotonic() - started:.1f}s", flush=True)
        return 0
    except Exception as failure:
        report_failure(failure, session, display_up, failure_shot,
                       lambda name: name in ("program", "fcitx5"))
        return 1
    finally:
        session.stop_all()
        left = end_marked(marker)
        if left:
            note(f"ended what the session left running: {left}")
        session.end()


if __name__ == "__main__":
    sys.exit(main())
