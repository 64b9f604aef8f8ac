#!/usr/bin/env python3
"""Cues copied in the wrenfold program's script window reach the desktop's clipboard as plain
text, on its desktop shell under a virtual display (run inside xvfb-run and dbus-run-session):
a cue is selected by a real click on its checkbox, a real Ctrl+C is pressed (xdotool), and the
clipboard is then read here as any other program reads it (GTK, its text target). The text is
the JSON list of the selected cue; a text editor pasting it gets that text. So it is after a
click on a line of the script, which leaves the page's selection in the viewer's text layer.

    copy_app_test.py WRENFOLD SHOW_FILE
"""
import json, shutil, subprocess, sys, tempfile

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

import pyatspi  # noqa: E402

from atspi_desktop import Checks, click, edit_mode_show, find, in_window, page_text, raise_window, program_env, run_program, text_of, wait_for, walk, window  # noqa: E402

WRENFOLD, SHOW = sys.argv[1:3]
SCRIPT_TITLE = "Show.wfx"
check = Checks()


def clipboard():
    """What the clipboard offers now: its targets and its text (None without a text target)."""
    board = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    found, atoms = board.wait_for_targets()
    targets = [a.name() for a in atoms] if found else []
    return targets, board.wait_for_text()


def main():
    root = tempfile.mkdtemp(prefix="wrenfold-copy-")
    show = f"{root}/{SCRIPT_TITLE}"
    data = edit_mode_show(SHOW, show)
    numbers = {c["id"]: c["cueNumber"] for c in data["showFile"]["cues"]}
    env = program_env(root)
    try:
        run_program([WRENFOLD, show], env, lambda: drive(numbers), check)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def drive(numbers):
    wait_for("the script with its cues", lambda: "house to half" in page_text(window(SCRIPT_TITLE)) or None, timeout=120)
    raise_window(SCRIPT_TITLE)
    # Something else on the clipboard first, so that the copy is seen to replace it.
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("before the copy", -1)
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).store()
    box = in_window(SCRIPT_TITLE, "a cue's checkbox", lambda w: find(w, "check box"))
    click(box, SCRIPT_TITLE)
    wait_for("the cue to be selected", lambda: box.getState().contains(pyatspi.STATE_CHECKED), timeout=15)
    copy_and_read("after a click on the cue's checkbox", numbers)
    # A click on a line of the script puts the browser's selection into the viewer's text layer.
    line = in_window(SCRIPT_TITLE, "a line of the script", lambda w: next((n for n in walk(w) if text_of(n).strip() == "Act one, scene one"), None))
    click(line, SCRIPT_TITLE)
    copy_and_read("after a click on a line of the script", numbers)


def copy_and_read(what, numbers):
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("before the copy", -1)
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).store()
    subprocess.run(["xdotool", "key", "ctrl+c"], check=True)

    def copied():
        targets, text = clipboard()
        return (targets, text) if text != "before the copy" else None

    try:
        targets, text = wait_for("the copied cue on the clipboard", copied, timeout=15)
    except TimeoutError:
        targets, text = clipboard()
    check(any(t in targets for t in ("UTF8_STRING", "text/plain;charset=utf-8", "text/plain")),
          f"{what}, Ctrl+C leaves plain text on the clipboard ({targets})")
    try:
        cues = json.loads(text or "")
    except ValueError:
        cues = None
    check(isinstance(cues, list) and len(cues) == 1 and cues[0].get("id") in numbers,
          f"{what}, the text is the JSON list of the selected cue ({(text or '')[:80]!r})")


if __name__ == "__main__":
    sys.exit(main())
