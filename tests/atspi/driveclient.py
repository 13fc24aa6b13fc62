#!/usr/bin/env python3
"""Drives one running program through the AT-SPI registry, as a screen reader's user would: finds
what is on screen by role and name, presses buttons, tabs and menu items, types into fields and
reads what windows show. For a test in another process.

    driveclient.py PID

Reads one command a line on standard input, a JSON object, and answers each with one JSON line
on standard output. Every command waits (polling) until it holds or its "timeout" in seconds
(default 20) has passed; then it answers {"ok": false, "error": ..., "shown": [what is on
screen]}.

A target is {"role": ..., "name": ...} with optional "contains" (a part of the name instead of
all of it) and "within" (a target that holds it); the first that matches counts, and only what is
on screen. Commands:

    {"op": "find", "target": T}                       it is there
    {"op": "gone", "target": T}                       it is not (a window closed)
    {"op": "act", "target": T, "action": "Press"}     do one of its actions; never waits for the
                                                      program to finish it (a modal window)
    {"op": "click", "target": T}                      a click of the mouse on its middle, as a
                                                      user chooses a menu item (a menu item's
                                                      action leaves its menu open)
    {"op": "type", "target": T, "text": S}            set an editable text
    {"op": "keys", "target": T, "text": S, "shows": R}
                                                      type S into T with key presses, as a
                                                      user does: a click on T first unless it
                                                      has the focus; then T shows R (without
                                                      "shows", as many characters as S: a
                                                      password)
    {"op": "rows", "target": T, "atLeast": N}         a table shows at least N rows
    {"op": "cell", "target": T, "column": C, "row": R, "action": A}
                                                      an action of one cell of a table: C a
                                                      column's header or number; instead of
                                                      R, "containing": S picks the first row
                                                      whose cell holds S
    {"op": "read", "target": T}                       its name, answered as {"ok": true,
                                                      "text": ...}; with "column": C and
                                                      "row": R, that of one cell of a table
    {"op": "text", "target": T, "text": S}            S is in the name or text of T or of
                                                      something within it (a web page)

Tables are not walked into (a list of thousands of rows): their cells are reached through the
table itself."""

import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

sys.dont_write_bytecode = True  # the source tree stays as it was checked out
import readtree  # noqa: E402  (beside this file)

# Action names are read through the only call this version of the library has for them.
warnings.filterwarnings("ignore", category=DeprecationWarning)

MAX_CHILDREN = 400
MAX_DEPTH = 60
POLL_SECONDS = 0.1
# A second click sooner than this would be a double click, which selects a word.
CLICK_AGAIN_SECONDS = 1.0
TABLE_ROLES = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE}


class Failed(Exception):
    pass


def showing(accessible):
    try:
        return accessible.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def walk(accessible, depth=0):
    """What is on screen under `accessible`, itself first; not into tables."""
    yield accessible
    if depth >= MAX_DEPTH:
        return
    try:
        if accessible.get_role() in TABLE_ROLES:
            return
        count = min(accessible.get_child_count(), MAX_CHILDREN)
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = accessible.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def top_levels(app):
    for i in range(app.get_child_count()):
        try:
            window = app.get_child_at_index(i)
        except GLib.Error:
            continue
        if window is not None and showing(window):
            yield window


def matches(accessible, target):
    try:
        if "role" in target and accessible.get_role_name() != target["role"]:
            return False
        name = accessible.get_name() or ""
    except GLib.Error:
        return False
    if "name" in target and name != target["name"]:
        return False
    return "contains" not in target or target["contains"] in name


def find_all(app, target):
    roots = list(top_levels(app))
    if "within" in target:
        roots = find_all(app, target["within"])
    found = []
    for root in roots:
        for accessible in walk(root):
            if accessible is not root or "within" not in target:
                if matches(accessible, target):
                    found.append(accessible)
    return found


def find(app, target):
    found = find_all(app, target)
    return found[0] if found else None


def shown(app):
    """Names of the windows on screen and of what they hold, for a failure's message."""
    lines = []
    for window in top_levels(app):
        for accessible in walk(window):
            try:
                lines.append(f"{accessible.get_role_name()} \"{accessible.get_name()}\"")
            except GLib.Error:
                pass
            if len(lines) > 300:
                return lines
    return lines


def focused(accessible):
    try:
        return accessible.get_state_set().contains(Atspi.StateType.FOCUSED)
    except GLib.Error:
        return False


def click(accessible):
    """A click of the mouse on its middle; False while it has no place on screen yet."""
    if not has(accessible, "Component"):
        raise Failed("nothing to click on")
    box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        return False
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    return True


def has(accessible, interface):
    try:
        return interface in accessible.get_interfaces()
    except GLib.Error:
        return False


def text_of(accessible):
    try:
        return Atspi.Text.get_text(accessible, 0, -1) if has(accessible, "Text") else ""
    except GLib.Error:
        return ""


class Driver:
    def __init__(self, pid):
        self.pid = pid
        self.app = None
        self.bus = None

    def application(self):
        """None until the program has registered."""
        if self.app is None:
            self.app = readtree.application(self.pid)
        return self.app

    def a11y_bus(self):
        """The accessibility bus, for calls whose answer is not waited for."""
        if self.bus is None:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NONE, 5000, None)
            self.bus = Gio.DBusConnection.new_for_address_sync(
                reply.unpack()[0],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        return self.bus

    def act_on(self, accessible, action):
        """Starts an action without waiting for it: a press that opens a modal window answers
        only when that window has closed."""
        wanted = action.lower().replace(" ", "")
        names = [Atspi.Action.get_action_name(accessible, i)
                 for i in range(Atspi.Action.get_n_actions(accessible))] if has(
                     accessible, "Action") else []
        for i, name in enumerate(names):
            if name.lower().replace(" ", "") == wanted:
                self.a11y_bus().call(accessible.app.bus_name, accessible.path,
                                     "org.a11y.atspi.Action", "DoAction",
                                     GLib.Variant("(i)", (i,)), None, Gio.DBusCallFlags.NONE,
                                     -1, None, None, None)
                self.a11y_bus().flush_sync(None)
                return True
        raise Failed(f"no action {action}; it has {names}")

    @staticmethod
    def cell(table, command):
        """The cell in the column of that header (or number), in the row given or in the first
        row whose cell holds the text asked for."""
        if not has(table, "Table"):
            return None
        column = command["column"]
        if isinstance(column, str):
            headers = [Atspi.Table.get_column_description(table, c)
                       for c in range(Atspi.Table.get_n_columns(table))]
            if column not in headers:
                raise Failed(f"no column {column}; there are {headers}")
            column = headers.index(column)
        count = Atspi.Table.get_n_rows(table)
        for row in [command["row"]] if "row" in command else range(min(count, MAX_CHILDREN)):
            if row >= count:
                return None
            cell = Atspi.Table.get_accessible_at(table, row, column)
            if cell is not None and command.get("containing", "") in (cell.get_name() or ""):
                return cell
        return None

    def attempt(self, command):
        """The answer when the command holds now (its effect done, for actions), else None."""
        held = self.holds(command)
        if isinstance(held, dict):
            return held
        return {"ok": True} if held else None

    def holds(self, command):
        app = self.application()
        if app is None:
            return False
        op = command["op"]
        target = command["target"]
        if op == "gone":
            return find(app, target) is None
        accessible = find(app, target)
        if accessible is None:
            return False
        if op == "find":
            return True
        if op == "act":
            return self.act_on(accessible, command["action"])
        if op == "click":
            return click(accessible)
        if op == "keys":
            return self.keys(accessible, command)
        if op == "type":
            if not has(accessible, "EditableText"):
                raise Failed("not an editable text")
            Atspi.EditableText.set_text_contents(accessible, command["text"])
            # A password field shows no text to read back: its length tells.
            return Atspi.Text.get_character_count(accessible) == len(command["text"])
        if op == "rows":
            return has(accessible, "Table") and Atspi.Table.get_n_rows(
                accessible) >= command.get("atLeast", 1)
        if op == "cell":
            cell = self.cell(accessible, command)
            return cell is not None and self.act_on(cell, command["action"])
        if op == "read":
            read = self.cell(accessible, command) if "column" in command else accessible
            return {"ok": True, "text": read.get_name() or ""} if read is not None else False
        if op == "text":
            wanted = command["text"]
            return any(wanted in (a.get_name() or "") or wanted in text_of(a)
                       for a in walk(accessible))
        raise Failed(f"unknown command {op}")

    @staticmethod
    def keys(accessible, command):
        """Types once, when the field has the focus; then waits for what it shows. The keys go
        through the X server to whatever has the keyboard focus, as a user's do."""
        if not has(accessible, "Text"):
            raise Failed("no text to type into")
        if not command.get("typed"):
            if not focused(accessible):
                clicked = command.get("clicked")
                if (clicked is None or time.monotonic() - clicked >= CLICK_AGAIN_SECONDS) \
                        and click(accessible):
                    command["clicked"] = time.monotonic()
                return False
            Atspi.generate_keyboard_event(0, command["text"], Atspi.KeySynthType.STRING)
            command["typed"] = True
        command["seen"] = text_of(accessible)
        if "shows" in command:
            return command["seen"] == command["shows"]
        return Atspi.Text.get_character_count(accessible) == len(command["text"])

    def run(self, command):
        deadline = time.monotonic() + command.get("timeout", 20)
        error = None
        while True:
            try:
                answer = self.attempt(command)
                if answer is not None:
                    return answer
                error = "not so within the time"
                if "seen" in command:
                    error += f"; it shows \"{command['seen']}\""
            except Failed as failure:
                return {"ok": False, "error": str(failure), "shown": self.shown_safely()}
            except GLib.Error as failure:
                error = str(failure)  # the program may be busy: try again
                self.app = None
            if time.monotonic() > deadline:
                return {"ok": False, "error": error, "shown": self.shown_safely()}
            time.sleep(POLL_SECONDS)

    def shown_safely(self):
        try:
            app = self.application()
            return shown(app) if app is not None else [f"no program {self.pid} registered"]
        except GLib.Error as failure:
            return [str(failure)]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    Atspi.set_timeout(5000, 20000)
    driver = Driver(int(sys.argv[1]))
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            answer = driver.run(json.loads(line))
        except (ValueError, KeyError) as failure:
            answer = {"ok": False, "error": f"bad command: {failure}"}
        print(json.dumps(answer, ensure_ascii=False), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
