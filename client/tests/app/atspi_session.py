"""A desktop session for tests that use the program as a person does, seen through the AT-SPI bus.

Starts processes in their own process groups and stops them all at the end, starts lumiquill-server on a
free loopback port, finds windows and controls by role and name on the accessibility bus, clicks them with
the pointer and types with the keyboard (xdotool), and takes screenshots of the whole screen. Every check
is printed; the caller's exit status comes from `failures`.
"""

import base64
import os
import signal
import socket
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EDITABLE_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}

started = []  # processes to stop at the end, newest last
failures = []
passes = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    (passes if condition else failures).append(what)
    return condition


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


def run(main):
    """Runs a test script's `main`, stops everything it started, prints the count and exits with its status."""
    try:
        status = main()
    finally:
        stop_all()
    print(f"{len(passes)} passed, {len(failures)} failed")
    sys.exit(status)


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


def start_server(binary, data_dir, *extra):
    """lumiquill-server with its identity stand-in on a free port; (process, port) once it listens."""
    port = free_port()
    server = start([binary, "--listen", f"127.0.0.1:{port}", "--data-dir", data_dir, *extra],
                   stdout=subprocess.PIPE)
    check(wait_for_line(server, "listening on", 20) is not None, "lumiquill-server started")
    return server, port


def program_environment(port, home):
    """The environment of a program that talks to the server on `port` and keeps its files under `home`."""
    key = base64.b64encode(f"127.0.0.1:{port}$".encode()).decode().rstrip("=")
    env = dict(os.environ,
               LUMIQUILL_TEST_ENV=f"API_HOST=http://127.0.0.1:{port}\nCLERK_PK=pk_test_{key}\n",
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    env.pop("LUMIQUILL_TEST_EMAIL", None)
    return env


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def showing(node):
    return node is not None and node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node, depth=0):
    """Yields (depth, node) over the part of the tree on screen (what a screen reader presents)."""
    yield depth, node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if showing(child):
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


def frames():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if showing(window):
                yield window


def find_frame(title, seconds):
    """The top-level window named `title` among the applications on the bus, or None."""
    return wait_for(lambda: next((w for w in frames() if w.get_name() == title), None), seconds)


def nodes(frame, role=None):
    return [node for _, node in walk(frame) if role is None or node.get_role() == role]


def find(frame, name, role=None, contains=False):
    """The first control on screen in `frame` named `name` (or whose name contains it), or None."""
    for node in nodes(frame, role):
        label = node.get_name() or ""
        if (name in label) if contains else (label == name):
            return node
    return None


def text_of(node):
    try:
        return Atspi.Text.get_text(node, 0, -1)
    except Exception:  # noqa: BLE001 (not a text control)
        return ""


def wait_for(probe, seconds):
    """Calls `probe` until it returns something true, for at most `seconds`; its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        try:
            value = probe()
        except GLib.Error:
            value = None  # a control went away while it was read; ask again
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.2)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False)


def click(node):
    """Clicks the middle of a control with the pointer, as a person would."""
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    xdotool("mousemove", "--sync", str(extents.x + extents.width // 2), str(extents.y + extents.height // 2),
            "click", "1")
    time.sleep(0.2)


def type_into(node, text):
    """Clicks into a text control, selects what it holds and types `text` over it."""
    click(node)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "5", "--clearmodifiers", text)


def control(name, role=None, contains=False, seconds=15):
    """A control on screen in any of the program's windows (a dialog it opened, an open menu), or None."""
    def probe():
        return next((n for n in (find(frame, name, role, contains) for frame in frames()) if n), None)
    return wait_for(probe, seconds)


def press(name, role=Atspi.Role.PUSH_BUTTON, seconds=15):
    """Clicks the control named `name` once it is on screen (a check); the control, or None."""
    node = control(name, role, seconds=seconds)
    if check(node is not None, f'"{name}" is on screen'):
        click(node)
    return node


def key(*combination):
    xdotool("key", "--clearmodifiers", *combination)


def set_clipboard(text):
    clipboard = start(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clipboard.stdin.write(text.encode())
    clipboard.stdin.close()
    time.sleep(0.3)


class Screenshots:
    """Numbered pictures of the whole screen, one per step, in one folder."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def take(self, step):
        self.count += 1
        path = os.path.join(self.folder, f"{self.count:02d}-{step}.png")
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path
