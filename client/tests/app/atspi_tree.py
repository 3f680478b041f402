#!/usr/bin/python3
"""The desktop program as assistive technology sees it, through the AT-SPI bus.

Run inside a private D-Bus session (dbus-run-session) on a real X server (DISPLAY). Starts the AT-SPI
bus, lumiquill-server and the program signed out, then reads the accessibility tree: the main window
must list its four tabs by name and the "Sign in" button; the capture window, opened with the global key
combination, its four fields by their labels. Prints both trees. Exit status 0 when every check holds.

usage: atspi_tree.py PROGRAM SERVER
"""

import os
import subprocess
import sys
import tempfile

from atspi_session import (EDITABLE_ROLES, Atspi, check, dump, failures, find_frame, nodes, program_environment,
                           run, set_clipboard, start, start_server, wait_for_line)

TABS = ["Home", "Library", "Summaries", "Settings"]
FIELDS = ["Source (Optional)", "Highlighted Text", "Comment (Optional)", "Tags (comma-separated)"]
PASSAGE = "A passage worth keeping"


def main():
    program, server_binary = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("needs an X server (DISPLAY)", file=sys.stderr)
        return 1
    home = tempfile.TemporaryDirectory(prefix="lumiquill-atspi-")

    Atspi.init()  # the session bus starts the accessibility bus on first use

    server, port = start_server(server_binary, os.path.join(home.name, "server"))
    env = program_environment(port, home.name)  # signed out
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

    set_clipboard(PASSAGE)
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
    run(main)
