#!/usr/bin/env python3
"""The script window's menu bar on GTK, read through the accessibility bus: the top-level menus,
the category items, "Undo" enabled in edit mode and disabled after the light refresh into
performance mode; a native accelerator (Ctrl+S) reaches the menu handler, while a key the page
keeps (Ctrl+Z) is only shown. Runs under xvfb-run and dbus-run-session.

usage: menu_atspi_test.py PROBE"""
import os, select, subprocess, sys, time

os.environ.setdefault("GTK_A11Y", "atspi")
os.environ["NO_AT_BRIDGE"] = "0"
import pyatspi  # noqa: E402

probe = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
failures = []


def expect(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def read_line(timeout=20):
    ready, _, _ = select.select([probe.stdout], [], [], timeout)
    return probe.stdout.readline().strip() if ready else None


def find(node, predicate, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if predicate(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def menu_bar():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR)
            if bar is not None:
                return bar
        time.sleep(0.2)
    return None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def named(node, name):
    return next((c for c in children(node) if c.name == name), None)


def sensitive(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


try:
    expect(read_line() == "ready", "the probe window is up")
    bar = menu_bar()
    expect(bar is not None, "a menu bar is on the accessibility bus")
    if bar is not None:
        expect([c.name for c in children(bar)] == ["File", "Edit", "View", "Window", "Help"], "top-level menus")
        edit = named(bar, "Edit")
        add_cue = named(edit, "Add Cue")
        expect([c.name for c in children(add_cue)] == ["1: Lighting", "2: Sound (not visible)", "3: Rail"],
               "the Add Cue items name the categories")
        renumber = named(edit, "Renumber Cues in Category")
        expect([c.name for c in children(renumber)] == ["Lighting", "Sound", "Rail"], "the renumber items")
        expect([sensitive(c) for c in children(add_cue)] == [True, False, True], "a hidden category cannot be added to")
        undo = named(edit, "Undo")
        toggle = named(named(bar, "View"), "Toggle Edit/Performance Mode")
        expect(sensitive(undo), "Undo is enabled in edit mode")

        # A native accelerator reaches the handler; a page-owned one does not.
        window = subprocess.run(["xdotool", "search", "--name", "Menu Probe"], capture_output=True, text=True).stdout.split()
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=False)
            subprocess.run(["xdotool", "key", "--window", window[0], "ctrl+z"], check=False)
            subprocess.run(["xdotool", "key", "--window", window[0], "ctrl+s"], check=False)
        line = read_line(10)
        expect(line == "menu-event Document:Save:Document:1-Pdf", "Ctrl+Z (kept by the page) sends nothing, Ctrl+S reaches Save (got %r)" % line)

        probe.stdin.write("performance\n")
        probe.stdin.flush()
        expect(read_line() == "refreshed", "the light refresh ran")
        time.sleep(0.3)
        expect(not sensitive(undo), "Undo is disabled in performance mode")
        expect(sensitive(toggle), "the mode toggle stays enabled")
        expect(not any(sensitive(c) for c in children(add_cue)), "no Add Cue item is enabled in performance mode")
finally:
    try:
        probe.stdin.write("quit\n")
        probe.stdin.flush()
        probe.wait(timeout=10)
    except Exception:
        probe.kill()

sys.exit(1 if failures else 0)
