#!/usr/bin/python3
"""A per-node walk of one application's window with Debian's python3-pyatspi, the way agent
benchmarks read Linux trees: for every node showing, its role, name, description and states,
and, as its interfaces offer them, its extents, action names, text and value. Prints "ready",
then walks once for each line read and prints a line for each walk: seconds, nodes."""
import sys
import time

import pyatspi


def walk(node, counter):
    counter[0] += 1
    node.getRole()
    node.name
    node.description
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    interfaces = node.get_interfaces()
    if "Component" in interfaces:
        node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if "Action" in interfaces:
        action = node.queryAction()
        [action.getName(i) for i in range(action.nActions)]
    if "Text" in interfaces:
        text = node.queryText()
        text.getText(0, -1)
    if "Value" in interfaces:
        node.queryValue().currentValue
    for child in node:
        if child is not None:
            walk(child, counter)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    app = next(a for a in desktop if a is not None and a.get_process_id() == pid)
    frame = next(f for f in app if f is not None and f.getRole() == pyatspi.ROLE_FRAME)
    print("ready", flush=True)
    for _ in sys.stdin:
        counter = [0]
        start = time.perf_counter()
        walk(frame, counter)
        print(f"{time.perf_counter() - start:.6f} {counter[0]}", flush=True)


main()
