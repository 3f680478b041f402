#!/usr/bin/python3
"""A reader's whole journey through the real program, driven only by keys, clicks and what the
accessibility tree shows.

Run inside a private D-Bus session (dbus-run-session) on a real X server (DISPLAY). Starts the AT-SPI bus,
a window manager, lumiquill-server and the program signed out, then: signs up, captures a passage with the
global key combination, finds it on Home and in the Library, opens it, deletes it. A screenshot of the
screen after each step goes to OUTPUT. Exit status 0 when every check holds.

usage: journey.py PROGRAM SERVER OUTPUT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_session import (Atspi, Screenshots, check, click, dump, failures, find, find_frame, frames, key, passes,
                           program_environment, set_clipboard, start, start_server, stop_all, text_of,
                           type_into, wait_for, wait_for_line)

EMAIL = "reader@example.com"
PASSWORD = "a long and private passphrase"
PASSAGE = "Attention is the rarest and purest form of generosity."
SOURCE = "Letters, p. 12"
WAIT = 15  # seconds for anything that crosses the network or opens a window


class Journey:
    def __init__(self, program, server_binary, output):
        self.program = program
        self.server_binary = server_binary
        self.shots = Screenshots(output)
        self.home = tempfile.TemporaryDirectory(prefix="lumiquill-journey-")
        self.window = None

    def control(self, name, role=None, contains=False, seconds=WAIT):
        """A control on screen in the main window or in a dialog it opened."""
        def probe():
            return next((n for n in (find(frame, name, role, contains) for frame in frames()) if n), None)
        return wait_for(probe, seconds)

    def press(self, name, role=Atspi.Role.PUSH_BUTTON):
        node = self.control(name, role)
        if check(node is not None, f'"{name}" is on screen'):
            click(node)
        return node

    def press_until(self, name, outcome, what, role=Atspi.Role.PUSH_BUTTON):
        """Clicks a control until `outcome` holds, as a person clicks again when a screen was still moving
        under the pointer; checks that it held."""
        for _ in range(3):
            self.press(name, role)
            if wait_for(outcome, 4):
                return check(True, what)
        return check(False, what)

    def start(self):
        Atspi.init()  # the session bus starts the accessibility bus on first use
        start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, port = start_server(self.server_binary, os.path.join(self.home.name, "server"))
        app = start([self.program], env=program_environment(port, self.home.name), stdout=subprocess.PIPE,
                    stdin=subprocess.PIPE)
        check(wait_for_line(app, "Initial keybind", 20) is not None, "the program started")
        self.window = find_frame("Lumiquill", WAIT)
        return check(self.window is not None, "the main window is on screen")

    def sign_up(self):
        self.press("Sign in")
        self.press("No account? Create one")
        type_into(self.control("Email address", contains=True), EMAIL)
        type_into(self.control("Password", contains=True), PASSWORD)
        self.press("Create account")
        signed_in = self.control("Account", seconds=WAIT)
        check(signed_in is not None, "signed up and signed in (the account menu shows)")
        self.shots.take("signed-in")

    def capture(self):
        set_clipboard(PASSAGE)
        key("alt+shift+1")
        form = find_frame("Highlight Form", WAIT)
        if not check(form is not None, "the key combination opens the capture window"):
            return
        self.shots.take("capture-window")
        type_into(find(form, "Source (Optional)"), SOURCE)
        click(find(form, "Save", Atspi.Role.PUSH_BUTTON))
        closed = wait_for(lambda: find_frame("Highlight Form", 0) is None, WAIT)
        check(closed, "Save closes the capture window")

    def passage_card(self):
        return self.control(PASSAGE, contains=True)

    def home_and_library(self):
        self.press("Home", Atspi.Role.PAGE_TAB)
        check(self.passage_card() is not None, "the passage shows on Home")
        self.shots.take("home")
        self.press("Library", Atspi.Role.PAGE_TAB)
        check(self.passage_card() is not None, "the passage shows in the Library")
        self.shots.take("library")

    def open_highlight(self):
        self.press("View Highlight")
        check(self.control("No comment") is not None, "the detail opens (its empty comment reads \"No comment\")")
        self.shots.take("highlight-detail")
        key("Escape")
        check(wait_for(lambda: find(self.window, "No comment") is None, WAIT), "Escape closes the detail")
        check(self.control("View Highlight") is not None, "the Library shows again")

    def delete_highlight(self):
        self.press_until("Delete Highlight", lambda: self.control("Cancel", Atspi.Role.PUSH_BUTTON, seconds=0),
                         "Delete asks first")
        self.shots.take("delete-highlight-dialog")
        self.press("Delete")
        gone = wait_for(lambda: find(self.window, PASSAGE, contains=True) is None, WAIT)
        check(gone, "the deleted highlight leaves the Library")
        self.shots.take("highlight-deleted")


def main():
    program, server_binary, output = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.environ.get("DISPLAY"):
        print("needs an X server (DISPLAY)", file=sys.stderr)
        return 1
    shutil.rmtree(output, ignore_errors=True)
    journey = Journey(program, server_binary, output)
    if not journey.start():
        return 1
    for step in (journey.sign_up, journey.capture, journey.home_and_library, journey.open_highlight,
                 journey.delete_highlight):
        began = time.monotonic()
        step()
        print(f"     {step.__name__}: {time.monotonic() - began:.1f} s", flush=True)
        if failures:
            journey.shots.take("failed")
            dump(journey.window)
            break
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        stop_all()
    print(f"{len(passes)} passed, {len(failures)} failed")
    sys.exit(status)
