#!/usr/bin/python3
"""A reader's whole journey through the real program, driven only by keys, clicks and what the
accessibility tree shows.

Run inside a private D-Bus session (dbus-run-session) on a real X server (DISPLAY). Starts the AT-SPI bus,
a window manager, lumiquill-server and the program signed out, then: signs up, captures a passage with the
global key combination, finds it on Home and in the Library, opens it, requests a summary and waits for it
to be written, switches the summary e-mails on, exports the account's data, deletes the highlight and
finally the account. A screenshot of the screen after each step goes to OUTPUT. Exit status 0 when every
check holds.

usage: journey.py PROGRAM SERVER OUTPUT
"""

import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_session import (Atspi, Screenshots, check, click, control, dump, failures, find, find_frame, frames, key,
                           press, program_environment, run, set_clipboard, start, start_server, type_into,
                           wait_for, wait_for_line, xdotool)

# Whether lumiquill-server was built to take a moved clock (LUMIQUILL_TEST_CLOCK).
MOVED_CLOCK = os.environ.get("LUMIQUILL_SERVER_TEST_CLOCK") == "1"
EMAIL = "reader@example.com"
PASSWORD = "a long and private passphrase"
PASSAGE = "Attention is the rarest and purest form of generosity."
SOURCE = "Letters, p. 12"
WAIT = 15  # seconds for anything that crosses the network or opens a window


def pictures_differ(first, second):
    """Whether two screenshots differ in more than a few hundred pixels below the app bar."""
    crop = "1280x500+0+140"
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%", f"{first}[{crop}]", f"{second}[{crop}]",
                             "null:"], capture_output=True, text=True)
    try:
        return float(result.stderr.split()[0]) > 500
    except (IndexError, ValueError):
        return False


def noon_offset():
    """Seconds from now to noon of the machine's local day."""
    now = datetime.datetime.now()
    return round((now.replace(hour=12, minute=0, second=0, microsecond=0) - now).total_seconds())


class Journey:
    def __init__(self, program, server_binary, output):
        self.program = program
        self.server_binary = server_binary
        self.shots = Screenshots(output)
        self.home = tempfile.TemporaryDirectory(prefix="lumiquill-journey-")
        self.window = None

    def control(self, name, role=None, contains=False, seconds=WAIT):
        """A control on screen in the main window or in a dialog it opened."""
        return control(name, role, contains, seconds)

    def press(self, name, role=Atspi.Role.PUSH_BUTTON):
        return press(name, role, WAIT)

    def press_until(self, name, outcome, what, role=Atspi.Role.PUSH_BUTTON):
        """Clicks a control until `outcome` holds, as a person clicks again when a screen was still moving
        under the pointer; checks that it held."""
        for _ in range(3):
            self.press(name, role)
            if wait_for(outcome, 4):
                return check(True, what)
        return check(False, what)

    def select_tab(self, name):
        def selected():
            tab = find(self.window, name, Atspi.Role.PAGE_TAB)
            return tab is not None and tab.get_state_set().contains(Atspi.StateType.SELECTED)
        self.press_until(name, selected, f'the "{name}" tab shows', Atspi.Role.PAGE_TAB)
        time.sleep(0.4)  # the tab's fade

    def start(self):
        Atspi.init()  # the session bus starts the accessibility bus on first use
        start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The server and the program run at noon, whatever the hour: the day's highlights and the e-mails'
        # evening time are hours from either midnight.
        moved = ["--clock-offset-seconds", str(noon_offset())] if MOVED_CLOCK else []
        _, port = start_server(self.server_binary, os.path.join(self.home.name, "server"),
                               "--scheduler-tick-seconds", "1", *moved)
        env = program_environment(port, self.home.name)
        if moved:
            env["LUMIQUILL_TEST_CLOCK_OFFSET_SECONDS"] = moved[1]
        app = start([self.program], env=env, stdout=subprocess.PIPE, stdin=subprocess.PIPE)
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
        self.select_tab("Home")
        check(self.passage_card() is not None, "the passage shows on Home")
        home = self.shots.take("home")
        self.select_tab("Library")
        check(self.passage_card() is not None, "the passage shows in the Library")
        library = self.shots.take("library")
        check(pictures_differ(home, library), "the screen shows the Library, not Home's picture")

    def open_highlight(self):
        self.press("View Highlight")
        check(self.control("No comment") is not None, "the detail opens (its empty comment reads \"No comment\")")
        self.shots.take("highlight-detail")
        key("Escape")
        check(wait_for(lambda: find(self.window, "No comment") is None, WAIT), "Escape closes the detail")
        check(self.control("View Highlight") is not None, "the Library shows again")

    def request_summary(self):
        self.select_tab("Summaries")
        self.press("New Summary")
        check(self.control("Summarization Details", contains=True) is not None, "the request form opens")
        self.shots.take("summary-form")
        self.press("Request")
        check(self.control("Summary request has been sent successfully!") is not None,
              "the request is confirmed")
        self.press_until("View Summary", lambda: self.control("Back", seconds=0)
                         and self.control(PASSAGE, contains=True, seconds=0),
                         "the written summary opens with the passage it cites")
        self.shots.take("summary-detail")
        key("Escape")

    def switch_on_summary_mails(self):
        self.select_tab("Settings")
        self.press("Enable Notifications", Atspi.Role.CHECK_BOX)
        check(self.control("Notification settings saved successfully.") is not None,
              "switching the summary e-mails on is saved")
        check(self.control("Daily", contains=True) is not None, "the schedule shows, daily by default")
        self.shots.take("settings-mails-on")

    def export_data(self):
        target = os.path.join(self.home.name, "export.json")
        self.press("Export my data")
        dialog = find_frame("Export my data", WAIT)
        if not check(dialog is not None, "Export asks where to save"):
            return
        self.shots.take("export-dialog")
        key("ctrl+a")
        xdotool("type", "--delay", "5", "--clearmodifiers", target)
        key("Return")
        check(self.control("Your data was saved to", contains=True) is not None, "the export is saved")
        try:
            with open(target, encoding="utf-8") as file:
                exported = json.load(file)
        except (OSError, ValueError):
            exported = {}
        check([h.get("content") for h in exported.get("highlights", [])] == [PASSAGE],
              "the exported file holds the highlight")
        # Only the requested summary is counted: a scheduled one may be written too when the e-mails'
        # next occurrence falls while the journey runs.
        requested = [s for s in exported.get("summaries", []) if s.get("source") == "MANUAL"]
        check(len(requested) == 1, "the exported file holds the requested summary")
        self.shots.take("exported")

    def delete_account(self):
        self.select_tab("Settings")
        self.press("Delete Account")
        dialog = wait_for(lambda: next((f for f in frames() if f.get_role() == Atspi.Role.DIALOG), None), WAIT)
        if not check(dialog is not None, "deleting the account asks first"):
            return
        type_into(find(dialog, "E-mail address", Atspi.Role.TEXT), EMAIL)
        self.shots.take("delete-account-dialog")
        click(find(dialog, "Delete Account", Atspi.Role.PUSH_BUTTON))
        check(self.control("Sign in", Atspi.Role.PUSH_BUTTON) is not None, "the deleted account is signed out")
        self.shots.take("account-deleted")

    def delete_highlight(self):
        self.select_tab("Library")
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
                 journey.request_summary, journey.switch_on_summary_mails, journey.export_data,
                 journey.delete_highlight, journey.delete_account):
        began = time.monotonic()
        step()
        print(f"     {step.__name__}: {time.monotonic() - began:.1f} s", flush=True)
        if failures:
            journey.shots.take("failed")
            dump(journey.window)
            break
    return 1 if failures else 0


if __name__ == "__main__":
    run(main)
