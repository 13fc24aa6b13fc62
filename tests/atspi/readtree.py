#!/usr/bin/env python3
"""Prints what a screen reader on Linux reads of one running program: its accessibility tree as
the AT-SPI registry hands it out, as JSON on standard output.

    readtree.py PID

Each node is {"role", "name", "states", "children"}. A table's cells are many and alike: only
its first rows are read. Exits 2 when the program is not registered within the wait."""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_CHILDREN = 60
MAX_DEPTH = 40
WAIT_SECONDS = 20


def node(accessible, depth):
    states = accessible.get_state_set()
    shown = [
        Atspi.StateType(s).value_nick
        for s in (Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE, Atspi.StateType.FOCUSED,
                  Atspi.StateType.SELECTED)
        if states.contains(s)
    ]
    result = {
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "states": shown,
        "children": [],
    }
    if depth >= MAX_DEPTH:
        return result
    count = min(accessible.get_child_count(), MAX_CHILDREN)
    for i in range(count):
        child = accessible.get_child_at_index(i)
        if child is not None:
            result["children"].append(node(child, depth + 1))
    return result


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    pid = int(sys.argv[1])
    Atspi.set_timeout(5000, 20000)
    deadline = time.monotonic() + WAIT_SECONDS
    app = application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = application(pid)
    if app is None:
        print(f"no accessible application with process id {pid}", file=sys.stderr)
        return 2
    json.dump(node(app, 0), sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
