#!/usr/bin/python3
"""Finds the client's controls through the accessibility tree (AT-SPI), as a screen reader does, and acts on them.

  a11y.py press NAME [TIMEOUT_S]   press the control named NAME (on screen first, else the only one of that
                                   name, scrolled out of view), waiting for it to appear
  a11y.py wait NAME [TIMEOUT_S]    wait until a showing control named NAME exists
  a11y.py focus NAME [TIMEOUT_S]   give keyboard focus to it (a text field, say)
  a11y.py gone NAME [TIMEOUT_S]    wait until no control named NAME is on screen (a page that was covered)
  a11y.py dump                     print the showing part of the tree

NAME is the accessible name, or "key:" and a translation key, read from the interface's Persian table (the
client's first language). Exit status 0 on success, 1 when the control did not appear in time.
Runs with Debian's python3-pyatspi (python3 from /usr/bin, not a virtual environment).
"""
import json
import os
import sys
import time

import pyatspi

APP = "Lumora"
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "assets", "translations",
                     "fa.json")


def resolve(name):
    if not name.startswith("key:"):
        return name
    node = json.load(open(TABLE, encoding="utf-8"))
    for part in name[4:].split("."):
        node = node[part]
    return node


def has_state(acc, state):
    try:
        return acc.getState().contains(state)
    except Exception:
        return False


def showing(acc):
    return has_state(acc, pyatspi.STATE_SHOWING)


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def find(name, timeout):
    deadline = time.monotonic() + timeout
    while True:
        app = application()
        if app is not None:
            named = [acc for acc in walk(app) if acc.name == name]
            # On screen first; else the only control of that name, which a list may have scrolled out of the
            # window (Qt then reports it neither showing nor visible, like the pages kept behind the current one).
            for acc in named:
                if showing(acc):
                    return acc
            if len(named) == 1:
                return named[0]
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def main(argv):
    if len(argv) >= 2 and argv[1] == "dump":
        app = application()
        for acc in walk(app) if app else []:
            if showing(acc):
                print(acc.getRoleName(), repr(acc.name))
        return 0
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, name = argv[1], resolve(argv[2])
    timeout = float(argv[3]) if len(argv) > 3 else 20.0
    if command == "gone":
        deadline = time.monotonic() + timeout
        while True:
            app = application()
            if app is None or not any(acc.name == name and showing(acc) for acc in walk(app)):
                return 0
            if time.monotonic() >= deadline:
                print("a11y: %r is still on screen" % name, file=sys.stderr)
                return 1
            time.sleep(0.1)
    acc = find(name, timeout)
    if acc is None:
        print("a11y: no showing control named %r" % name, file=sys.stderr)
        return 1
    if command == "press":
        actions = acc.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i).lower() in ("press", "click", "activate"):
                actions.doAction(i)
                return 0
        print("a11y: %r offers no press" % name, file=sys.stderr)
        return 1
    if command == "focus":
        return 0 if acc.queryComponent().grabFocus() else 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
