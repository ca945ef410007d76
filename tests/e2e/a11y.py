#!/usr/bin/python3
"""Finds the client's controls through the accessibility tree (AT-SPI), as a screen reader does, and acts on them.

  a11y.py press NAME [TIMEOUT_S]   press the control named NAME (on screen first, else the first of that
                                   name, scrolled out of view), waiting for it to appear
  a11y.py wait NAME [TIMEOUT_S]    wait until a showing control named NAME exists
  a11y.py focus NAME [TIMEOUT_S]   give keyboard focus to it (a text field, say)
  a11y.py gone NAME [TIMEOUT_S]    wait until no control named NAME is on screen (a page that was covered)
  a11y.py count NAME N [TIMEOUT_S] wait until exactly N controls are named NAME, on screen or scrolled away
  a11y.py count NAME               print how many controls are named NAME
  a11y.py value NAME [TIMEOUT_S]   print its value (a slider's position)
  a11y.py checked NAME [TIMEOUT_S] wait until a showing control named NAME is checked (a chosen option)
  a11y.py where NAME [TIMEOUT_S]   print where it is in the window and the window's size: "x y w h W H"
  a11y.py dump                     print the showing part of the tree

NAME is the accessible name, or "key:" and a translation key, read from the interface's Persian table (the
client's first language), with any words after the key kept as they are; a leading "~" matches any name that
contains the rest (a row that names its status), and "re:" any name a regular expression finds a match in.
Exit status 0 on success, 1 when the control did not appear in time.
Runs with Debian's python3-pyatspi (python3 from /usr/bin, not a virtual environment).
"""
import json
import re
import os
import sys
import time

import pyatspi

APP = "Lumora"
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "assets", "translations",
                     "fa.json")


def resolve(name):
    if name.startswith("re:"):
        return Matches(name[3:])
    if name.startswith("~"):
        return Contains(resolve(name[1:]))
    if not name.startswith("key:"):
        return name
    # "key:downloads.play: Title": the words after the key stand as they are.
    key, rest = re.match(r"key:([a-z0-9_.]*[a-z0-9_])(.*)", name, re.S).groups()
    node = json.load(open(TABLE, encoding="utf-8"))
    parts = key.split(".")
    # A level's keys may hold dots themselves ("status.paid"): the longest key that exists wins.
    while parts:
        for n in range(len(parts), 0, -1):
            key = ".".join(parts[:n])
            if key in node:
                node, parts = node[key], parts[n:]
                break
        else:
            raise KeyError(name)
    return node + rest


class Contains(str):
    """A name pattern: equal to any name that contains it."""

    def __eq__(self, other):
        return isinstance(other, str) and str.__contains__(other, str(self))

    __hash__ = str.__hash__


class Matches(str):
    """A name pattern: equal to any name the regular expression finds a match in."""

    def __eq__(self, other):
        return isinstance(other, str) and re.search(str(self), other) is not None

    __hash__ = str.__hash__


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


# How long a control must stay off screen before a press takes it anyway (scrolled out of view): a page still
# sliding in shows its controls within this, and the one on screen is the one a person would press.
OFF_SCREEN_AFTER_S = 1.5


def find(name, timeout, showing_only=False):
    start = time.monotonic()
    deadline = start + timeout
    while True:
        app = application()
        if app is not None:
            named = [acc for acc in walk(app) if name == acc.name]
            # On screen first; else, after a while, the first of that name in reading order, which a list may
            # have scrolled out of the window (Qt then reports it neither showing nor visible, like the pages kept
            # behind the current one, which ignore presses).
            for acc in named:
                if showing(acc):
                    return acc
            waited = time.monotonic() - start
            if named and not showing_only and (waited >= OFF_SCREEN_AFTER_S or waited >= timeout):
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
    if command == "count":
        if len(argv) == 3:
            app = application()
            print(sum(1 for acc in walk(app) if name == acc.name) if app else 0)
            return 0
        wanted, timeout = int(argv[3]), float(argv[4]) if len(argv) > 4 else 20.0
        deadline = time.monotonic() + timeout
        while True:
            app = application()
            found = sum(1 for acc in walk(app) if name == acc.name) if app else 0
            if found == wanted:
                return 0
            if time.monotonic() >= deadline:
                print("a11y: %d controls named %r, not %d" % (found, name, wanted), file=sys.stderr)
                return 1
            time.sleep(0.1)
    timeout = float(argv[3]) if len(argv) > 3 else 20.0
    if command == "gone":
        deadline = time.monotonic() + timeout
        while True:
            app = application()
            if app is None or not any(name == acc.name and showing(acc) for acc in walk(app)):
                return 0
            if time.monotonic() >= deadline:
                print("a11y: %r is still on screen" % name, file=sys.stderr)
                return 1
            time.sleep(0.1)
    if command == "checked":
        deadline = time.monotonic() + timeout
        while True:
            app = application()
            if app is not None and any(name == acc.name and showing(acc) and has_state(acc, pyatspi.STATE_CHECKED)
                                       for acc in walk(app)):
                return 0
            if time.monotonic() >= deadline:
                print("a11y: no checked control named %r on screen" % name, file=sys.stderr)
                return 1
            time.sleep(0.1)
    # Waiting is for what a person would see; pressing may reach a control a list scrolled away.
    acc = find(name, timeout, showing_only=(command in ("wait", "where")))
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
    if command == "value":
        print(acc.queryValue().currentValue)
    if command == "where":
        box = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        window = application().getChildAtIndex(0).queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        print(box.x, box.y, box.width, box.height, window.width, window.height)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
