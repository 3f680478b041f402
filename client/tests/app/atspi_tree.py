#!/usr/bin/python3
"""The desktop program as assistive technology sees it, through the AT-SPI bus.

Run inside a private D-Bus session (dbus-run-session) on a real X server (DISPLAY). Starts the AT-SPI
bus, lumiquill-server and the program signed out, then reads the accessibility tree: the main window
must list its four tabs by name and the "Sign in" button; the capture window, opened with the global key
combination, its four fields by their labels. Prints both trees. Exit status 0 when every check holds.

usage: atspi_tree.py PROGRAM SERVER
"""

import base64
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TABS = ["Home", "Library", "Summaries", "Settings"]
FIELDS = ["Source (Optional)", "Highlighted Text", "Comment (Optional)", "Tags (comma-separated)"]
EDITABLE_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}
PASSAGE = "A passage worth keeping"

started = []  # processes to stop at the end, newest last
failures = []
passes = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    (passes if condition else failures).append(what)


def start(args, **kwargs):
    process = subprocess.Popen(args, start_new_session=True, **kwargs)
    started.append(process)
    return process


def stop_all():
    for process in reversed(started):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_line(process, text, seconds):
    """Reads the process's standard output until a line holds `text`; the lines read, or None."""
    deadline = time.monotonic() + seconds
    seen = []
    os.set_blocking(process.stdout.fileno(), False)
    buffer = b""
    while time.monotonic() < deadline and process.poll() is None:
        chunk = process.stdout.read()
        if chunk:
            buffer += chunk
            *lines, buffer = buffer.split(b"\n")
            seen += [line.decode("utf-8", "replace") for line in lines]
            if any(text in line for line in seen):
                return seen
        time.sleep(0.05)
    print("\n".join(seen), file=sys.stderr)
    return None


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def walk(node, depth=0):
    """Yields (depth, node) over the part of the tree on screen (what a screen reader presents)."""
    yield depth, node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None and child.get_state_set().contains(Atspi.StateType.SHOWING):
            yield from walk(child, depth + 1)


def describe(node):
    states = node.get_state_set()
    flags = [name for name, state in (("focused", Atspi.StateType.FOCUSED),
                                      ("selected", Atspi.StateType.SELECTED),
                                      ("checked", Atspi.StateType.CHECKED),
                                      ("editable", Atspi.StateType.EDITABLE)) if states.contains(state)]
    return f"[{node.get_role_name()}] {node.get_name()!r}" + (f" ({', '.join(flags)})" if flags else "")


def dump(frame):
    print(f"--- AT-SPI tree of {frame.get_name()!r}")
    for depth, node in walk(frame):
        print("  " * depth + describe(node))


def find_frame(title, seconds):
    """The top-level window named `title` among the applications on the bus."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None and window.get_name() == title and \
                        window.get_state_set().contains(Atspi.StateType.SHOWING):
                    return window
        time.sleep(0.2)
    return None


def nodes(frame, role=None):
    return [node for _, node in walk(frame) if role is None or node.get_role() == role]


def main():
    program, server_binary = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("needs an X server (DISPLAY)", file=sys.stderr)
        return 1
    home = tempfile.TemporaryDirectory(prefix="lumiquill-atspi-")

    start(["/usr/libexec/at-spi-bus-launcher"])
    Atspi.init()

    port = free_port()
    server = start([server_binary, "--listen", f"127.0.0.1:{port}", "--data-dir",
                    os.path.join(home.name, "server")], stdout=subprocess.PIPE)
    check(wait_for_line(server, "listening on", 20) is not None, "lumiquill-server started")

    key = base64.b64encode(f"127.0.0.1:{port}$".encode()).decode().rstrip("=")
    env = dict(os.environ,
               LUMIQUILL_TEST_ENV=f"API_HOST=http://127.0.0.1:{port}\nCLERK_PK=pk_test_{key}\n",
               XDG_DATA_HOME=os.path.join(home.name, "data"),
               XDG_CONFIG_HOME=os.path.join(home.name, "config"),
               QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("LUMIQUILL_TEST_EMAIL", None)  # signed out
    app = start([program], env=env, stdout=subprocess.PIPE, stdin=subprocess.PIPE)
    check(wait_for_line(app, "Initial keybind", 20) is not None, "the program registered its key combination")

    main_window = find_frame("Lumiquill", 15)
    check(main_window is not None, "the main window is on the AT-SPI bus")
    if main_window is not None:
        check(main_window.get_role() == Atspi.Role.FRAME, "the main window is a frame")
    if main_window is not None:
        dump(main_window)
        tabs = nodes(main_window, Atspi.Role.PAGE_TAB)
        check([tab.get_name() for tab in tabs] == TABS, f"the main window lists the tabs {TABS}")
        check(any(tab.get_state_set().contains(Atspi.StateType.SELECTED) for tab in tabs),
              "one tab is selected")
        check(any(node.get_name() == "Sign in" for node in nodes(main_window, Atspi.Role.PUSH_BUTTON)),
              'the main window lists the "Sign in" button')

    clipboard = start(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clipboard.stdin.write(PASSAGE.encode())
    clipboard.stdin.close()
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+shift+1"], check=False)
    capture = find_frame("Highlight Form", 15)
    check(capture is not None, "the capture window is on the AT-SPI bus")
    if capture is not None:
        dump(capture)
        fields = [node for node in nodes(capture) if node.get_role() in EDITABLE_ROLES]
        check([field.get_name() for field in fields] == FIELDS, f"the capture window lists the fields {FIELDS}")
        highlight = next((f for f in fields if f.get_name() == "Highlighted Text"), None)
        check(highlight is not None and Atspi.Text.get_text(highlight, 0, -1) == PASSAGE,
              "the highlight field holds the copied passage")
        check(any(node.get_name() == "Save" for node in nodes(capture, Atspi.Role.PUSH_BUTTON)),
              'the capture window lists the "Save" button')
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        stop_all()
    print(f"{len(passes)} passed, {len(failures)} failed")
    sys.exit(status)
