#!/usr/bin/python3
"""Every screen of the program as assistive technology reads it, through the AT-SPI bus.

Run inside a private D-Bus session (dbus-run-session) on a real X server (DISPLAY). Starts the AT-SPI bus,
a window manager, lumiquill-server and the program signed in (on a desktop whose keyring cannot be used,
which Settings must say), then walks the accessibility tree of each screen in turn: the four tabs (Home
with its "Daily Review" card), the summary request form, the account menu while it is open, a support form
reached from it, the capture window, the import preview that a second start with --import FILE has the
running program open, and, after signing out from the menu, the sign-in screen. In the Library, the search field must be named and take the focus from
Ctrl+F, a highlight's detail must offer a named "Edit" that opens the edit form. On each, every control on
screen must have a role
and a name, and every text field a name of its own; values must be read with what they count. Prints each tree. Exit status 0 when every check holds.

usage: atspi_screens.py PROGRAM SERVER CLIPPINGS_FILE
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from atspi_session import (EDITABLE_ROLES, Atspi, check, click, control, describe, dump, failures, find,
                           find_frame, frames, key, nodes, press, program_environment, run, set_clipboard, start,
                           start_server, text_of, type_into, wait_for, wait_for_line)

WAIT = 15  # seconds for anything that crosses the network or opens a window
# Controls a person acts on: each must say what it does.
CONTROL_ROLES = EDITABLE_ROLES | {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX,
                                  Atspi.Role.RADIO_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.PAGE_TAB,
                                  Atspi.Role.MENU_ITEM, Atspi.Role.SPIN_BUTTON, Atspi.Role.SLIDER,
                                  Atspi.Role.LINK}
ACCOUNT_MENU = ["Report a Bug", "Send Feedback", "Propose a Feature", "Sign out"]


def audit(frame, screen):
    """Checks the part of `frame` on screen: no control without a name or a role."""
    dump(frame)
    shown = nodes(frame)
    unnamed = [describe(n) for n in shown if n.get_role() in CONTROL_ROLES and not (n.get_name() or "").strip()]
    check(not unnamed, f"{screen}: every control and text field has a name" + (f"; unnamed: {unnamed}"
                                                                               if unnamed else ""))
    roleless = [describe(n) for n in shown if n.get_role() in (Atspi.Role.INVALID, Atspi.Role.UNKNOWN)]
    check(not roleless, f"{screen}: every element has a role" + (f"; without: {roleless}" if roleless else ""))
    # Menu items are reached with the arrows inside their open menu; every other control takes the focus.
    unreachable = [describe(n) for n in shown if n.get_role() in CONTROL_ROLES - {Atspi.Role.MENU_ITEM}
                   and not n.get_state_set().contains(Atspi.StateType.FOCUSABLE)]
    check(not unreachable, f"{screen}: every control is reachable by keyboard" +
          (f"; not: {unreachable}" if unreachable else ""))
    # On Linux a drop-down's name is its value (Qt's rule); what it is for comes from the label it is
    # labelled by.
    unlabelled = [describe(n) for n in shown if n.get_role() == Atspi.Role.COMBO_BOX and not labelled(n)]
    check(not unlabelled, f"{screen}: every drop-down says its value and its label" +
          (f"; not: {unlabelled}" if unlabelled else ""))
    return shown


def labelled(node):
    """Whether `node` shows a value and is labelled by an element with a name."""
    if not (node.get_name() or "").strip():
        return False
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            targets = (relation.get_target(i) for i in range(relation.get_n_targets()))
            if any((t.get_name() or "").strip() for t in targets if t is not None):
                return True
    return False


def fields(frame):
    return [n.get_name() for n in nodes(frame) if n.get_role() in EDITABLE_ROLES]


class Screens:
    def __init__(self, program, server_binary, clippings):
        self.program = program
        self.server_binary = server_binary
        self.clippings = clippings
        self.env = None
        self.home = tempfile.TemporaryDirectory(prefix="lumiquill-atspi-screens-")
        self.window = None

    def start(self):
        Atspi.init()  # the session bus starts the accessibility bus on first use
        start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, port = start_server(self.server_binary, os.path.join(self.home.name, "server"))
        env = program_environment(port, self.home.name)
        # A keyring that cannot be used: the session lives for this run, which Settings says.
        env.update(LUMIQUILL_TEST_EMAIL="screens@example.com", LUMIQUILL_TEST_PASSWORD="a private passphrase",
                   LUMIQUILL_TEST_KEYRING_REFUSED="1")
        self.env = env
        app = start([self.program], env=env, stdout=subprocess.PIPE, stdin=subprocess.PIPE)
        check(wait_for_line(app, "E2E signed in", 30) is not None, "the program started signed in")
        self.window = find_frame("Lumiquill", WAIT)
        return check(self.window is not None, "the main window is on screen")

    def select_tab(self, name):
        def selected():
            tab = find(self.window, name, Atspi.Role.PAGE_TAB)
            return tab is not None and tab.get_state_set().contains(Atspi.StateType.SELECTED)
        press(name, Atspi.Role.PAGE_TAB)
        check(wait_for(selected, WAIT), f'the "{name}" tab shows')

    def tabs(self):
        for name in ("Home", "Library"):
            self.select_tab(name)
            if name == "Home":
                # A new account has no highlight from an earlier day: the card says when the review starts.
                check(control("Daily Review") is not None, 'Home shows the "Daily Review" card')
                check(control("Your Daily Review starts once you have a highlight from an earlier day.") is not None,
                      "the Daily Review card reads that the review starts once there is an earlier highlight")
            audit(self.window, name)

        self.select_tab("Summaries")
        check(wait_for(lambda: "Search summaries" in fields(self.window), WAIT),
              'the Summaries search is a text field named "Search summaries"')
        audit(self.window, "Summaries")
        press("New Summary")
        check(control("Request") is not None, "the summary request form opens")
        audit(self.window, "Summary request form")
        press("Cancel")
        check(wait_for(lambda: find(self.window, "Request", Atspi.Role.PUSH_BUTTON) is None, WAIT),
              "Cancel closes the request form")

        self.select_tab("Settings")
        for title in ("Daily Highlights:", "Daily Manual Summaries:"):
            pattern = re.compile(re.escape(title) + r" \d+ / \d+$")
            value = wait_for(lambda: next((n for n in nodes(self.window) if pattern.match(n.get_name() or "")),
                                          None), WAIT)
            check(value is not None, f'Settings reads the usage value with its title: "{title} <used> / <max>"')
        check(control("You stay signed in until Lumiquill quits", contains=True) is not None,
              "Settings says once, quietly, that the sign-in lasts for this run only")
        check(find(self.window, "Import highlights…", Atspi.Role.PUSH_BUTTON) is not None,
              'Settings has "Import highlights…" as a button of its own')
        check(find(self.window, "Choose notes folder", Atspi.Role.PUSH_BUTTON) is not None,
              'Settings has "Choose folder…" for the notes folder as a named button')
        check(find(self.window, "Keep notes folder in sync", Atspi.Role.CHECK_BOX) is not None,
              "the notes folder's switch is a named check box")
        for name in ("Sync notes now", "Rewrite all notes"):
            check(find(self.window, name, Atspi.Role.PUSH_BUTTON) is not None,
                  f'the notes folder has "{name}" as a named button')
        check(find(self.window, "Notes folder: No folder chosen") is not None,
              "the notes folder's label reads its value with its title")
        audit(self.window, "Settings")

    def library_search_and_edit(self):
        self.select_tab("Library")
        check(wait_for(lambda: "Search highlights" in fields(self.window), WAIT),
              'the Library search is a text field named "Search highlights"')
        key("ctrl+f")
        search = find(self.window, "Search highlights")
        check(search is not None and wait_for(
            lambda: search.get_state_set().contains(Atspi.StateType.FOCUSED), WAIT),
            "Ctrl+F puts the keyboard in the Library search")
        press("Add Highlight")
        passage = control("Highlighted Text")
        if not check(passage is not None, "the capture form opens from the Library"):
            return
        type_into(passage, "A passage to edit later")
        press("Save")
        press("View Highlight")
        edit = control("Edit highlight", Atspi.Role.PUSH_BUTTON)
        check(edit is not None, 'the highlight detail offers a button named "Edit highlight"')
        audit(self.window, "Highlight detail")
        press("Edit highlight")
        check(wait_for(lambda: text_of(control("Highlighted Text") or self.window) == "A passage to edit later",
                       WAIT), "the edit form opens filled with the highlight")
        audit(self.window, "Edit form")
        press("Cancel")
        press("Back")

    def open_account_menu(self):
        press("Account")
        menu = wait_for(lambda: next((f for f in frames() if f.get_role() in (Atspi.Role.POPUP_MENU,
                                                                             Atspi.Role.MENU)), None), WAIT)
        check(menu is not None, "the open account menu is in the accessibility tree")
        return menu

    def choose(self, menu, item):
        """Clicks a menu item, then lets the menu go before anything reads the tree again: read while its
        popup is torn down, the AT-SPI client marks the whole program as gone and answers nothing more."""
        click(find(menu, item, Atspi.Role.MENU_ITEM))
        time.sleep(1)

    def account_menu(self):
        menu = self.open_account_menu()
        if menu is None:
            return
        items = audit(menu, "Account menu")
        check([n.get_name() for n in items if n.get_role() == Atspi.Role.MENU_ITEM] == ACCOUNT_MENU,
              f"the account menu lists {ACCOUNT_MENU}")
        self.choose(menu, "Report a Bug")
        check(control("Submit") is not None, "Report a Bug opens its form from the menu")
        audit(self.window, "Report a Bug")
        press("Cancel")
        check(wait_for(lambda: find(self.window, "Submit", Atspi.Role.PUSH_BUTTON) is None, WAIT),
              "Cancel closes the form")

    def capture_window(self):
        set_clipboard("A passage for the capture window")
        key("alt+shift+1")
        form = find_frame("Highlight Form", WAIT)
        if check(form is not None, "the key combination opens the capture window"):
            audit(form, "Capture window")
            key("alt+F4")
            check(wait_for(lambda: find_frame("Highlight Form", 0) is None, WAIT), "the capture window closes")

    def import_preview(self):
        """A second start hands its file over; the running program shows that file's preview."""
        folder = os.path.dirname(self.clippings)
        second = subprocess.run([self.program, "--import", os.path.basename(self.clippings)], cwd=folder,
                                env=self.env, timeout=WAIT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(second.returncode == 0, "a second start with --import FILE hands it over and ends")
        check(control("2 new highlights to add.", seconds=WAIT) is not None,
              "the running program shows the preview of the file named relative to where it was started")
        time.sleep(1)  # the screen's opening transition ends; a tree read meanwhile loses the program
        audit(self.window, "Import preview")
        press("Cancel")
        check(wait_for(lambda: find(self.window, "Import", Atspi.Role.PUSH_BUTTON) is None, WAIT),
              "Cancel closes the import preview")

    def sign_out_and_sign_in_screen(self):
        menu = self.open_account_menu()
        if menu is None:
            return
        self.choose(menu, "Sign out")
        check(control("Sign in") is not None, "Sign out in the menu signs out")
        press("Sign in")
        check(control("Password") is not None, "the sign-in screen opens")
        audit(self.window, "Sign-in screen")


def main():
    program, server_binary, clippings = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.environ.get("DISPLAY"):
        print("needs an X server (DISPLAY)", file=sys.stderr)
        return 1
    screens = Screens(program, server_binary, clippings)
    if not screens.start():
        return 1
    for step in (screens.tabs, screens.library_search_and_edit, screens.account_menu, screens.capture_window,
                 screens.import_preview,
                 screens.sign_out_and_sign_in_screen):
        step()
    return 1 if failures else 0


if __name__ == "__main__":
    run(main)
