#!/usr/bin/env python3
"""The pictures of the manual's getting-started walkthrough (assets/manual/*.png), made by
walking through it in the real program on its desktop shell under a virtual display, as a new
stage manager would: the welcome window, a new show from the sample script, cues added in edit
mode, one cue's editor, the saved show in performance mode after a Go. Each step is checked, so
that the walkthrough says what the program does. Not a test: run it by hand after a change of
how these windows look, inside xvfb-run and dbus-run-session:

    scripts/xvfb-test -s "-screen 0 1280x800x24" dbus-run-session -- \\
        /usr/bin/python3 ui/tests/desktop/manual_pictures.py build/app/wrenfold/wrenfold ui/assets/manual
"""
import json, os, shutil, subprocess, sys, tempfile, time

import pyatspi

from atspi_desktop import Checks, frames, Program, extents, find, page_text, raise_window, resize_window, text_of, wait_for, walk

WRENFOLD, OUT = sys.argv[1:3]
HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "assets", "Romeo and Juliet.pdf")
WELCOME = "Wrenfold"
SHOW_TITLE = "Romeo and Juliet - unsaved"
# The walkthrough's cues: the words each is placed on, the key that adds it and its notes.
CUES = [("Two households", "ctrl+1", "House to half"), ("Enter Chorus", "ctrl+2", "Prologue music"),
        ("Exit.", "ctrl+1", "Blackout")]
check = Checks()


def picture(program, title, name):
    """A picture of one window of the program, as it is on the screen."""
    raise_window(title, program.pid)
    time.sleep(0.8)
    x, y, w, h = extents(program.window(title))
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", f"{OUT}/{name}.png"], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    root = tempfile.mkdtemp(prefix="wrenfold-manual-")
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state", HOME=root)
    os.makedirs(f"{root}/Shows")
    program = Program([WRENFOLD], env)
    try:
        walk_through(program, root)
    except TimeoutError as timeout:
        check(False, f"timed out waiting for {timeout}")
    finally:
        program.stop()
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def walk_through(program, root):
    new_from_pdf = program.find_in(WELCOME, "the welcome window", lambda w: find(w, "push button", name="New File from PDF"), timeout=60)
    picture(program, WELCOME, "welcome-window")
    program.click(new_from_pdf, WELCOME)
    zone = program.find_in(WELCOME, "the New Document dialog's drop zone",
                           lambda w: find(w, "push button", contains="click to browse for a file"))
    program.click(zone, WELCOME)
    chooser = wait_for("the open dialog", lambda: file_chooser(program))
    check(chooser.name == "Pick a PDF or WFX file for your show's script", f"the open dialog asks for the script ({chooser.name!r})")
    choose_path(program, chooser.name, os.path.abspath(SCRIPT))
    stats = program.find_in(WELCOME, "the chosen script's pages and words", lambda w: find(w, "paragraph", contains=" pages · "))
    check("8 pages" in text_of(stats), f"the dialog shows the chosen script ({text_of(stats)!r})")
    picture(program, WELCOME, "new-document")
    program.click(find(program.window(WELCOME), "push button", name="Create Document"), WELCOME)
    wait_for("the welcome window to close", lambda: program.window(WELCOME) is None, timeout=60)
    title = wait_for("the new show's script window", lambda: next(iter(frames(program.pid)), None))
    check(title == SHOW_TITLE, f"the new show is named after its script and is not saved yet ({title!r})")
    program.find_in(SHOW_TITLE, "the script", lambda w: "THE TRAGEDY OF ROMEO AND JULIET" in page_text(w) or None, timeout=120)
    # The window as large as the screen, as most people use it.
    resize_window(SHOW_TITLE, 1280, 800)
    wait_for("the larger window", lambda: tuple(extents(program.window(SHOW_TITLE)))[2:] == (1280, 800), timeout=10)
    raise_window(SHOW_TITLE, program.pid)
    # The prologue (page 2) scrolled into view with the mouse wheel.
    subprocess.run(["xdotool", "mousemove", "400", "500", "click", "--repeat", "13", "--delay", "50", "5"], check=True)
    time.sleep(2)
    for number, (words, key, notes) in enumerate(CUES):
        x, y = on_screen(program, words)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "key", key], check=True)
        # The new cue opens for editing with its notes field ready for typing.
        wait_for("the new cue's notes field", lambda: [text_of(n) for n in walk(program.window(SHOW_TITLE)) if n.name == "Cue notes"] == [""])
        subprocess.run(["xdotool", "type", "--delay", "30", notes], check=True)
        time.sleep(1)
        if number == 0:
            picture(program, SHOW_TITLE, "cue-editor")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the editor to close", lambda: not any(n.name == "Cue notes" for n in walk(program.window(SHOW_TITLE))))
    shown = {t for t in (text_of(n) for n in walk(program.window(SHOW_TITLE))) if t}
    check({"LX-1", "SX-1", "LX-2"} <= shown, "each cue is numbered in its category, on the script and in the cue column")
    picture(program, SHOW_TITLE, "edit-mode")

    # Saved under a name of its own: a new show asks where.
    subprocess.run(["xdotool", "key", "ctrl+s"], check=True)
    # The save dialog has no title of its own; it suggests the script's name.
    wait_for("the save dialog", lambda: file_chooser(program))
    choose_path(program, "", f"{root}/Shows/Romeo and Juliet.wfx")
    saved = wait_for("the saved show's title", lambda: next((t for t in frames(program.pid) if t.startswith("Romeo")), None) != SHOW_TITLE
                     and next(t for t in frames(program.pid) if t.startswith("Romeo")), timeout=30)
    check(saved == "Romeo and Juliet.wfx", f"the saved show's window is titled with its file name ({saved!r})")
    with open(f"{root}/Shows/Romeo and Juliet.wfx") as f:
        notes = sorted(c["cueNotes"] for c in json.load(f)["showFile"]["cues"])
    check(notes == sorted(n for _, _, n in CUES), f"the file holds the three cues with their notes ({notes})")

    # Performance mode (Ctrl+Enter), and one Go (Space).
    subprocess.run(["xdotool", "key", "ctrl+Return"], check=True)
    program.find_in(saved, "the Go button", lambda w: find(w, "push button", name="Go"), timeout=30)
    check(program.window(saved) and find(program.window(saved), "push button", name="Reset Show") is not None,
          "Ctrl+Enter switches to performance mode")
    time.sleep(1)
    subprocess.run(["xdotool", "key", "space"], check=True)
    time.sleep(2)
    picture(program, saved, "performance-mode")


def on_screen(program, words):
    """The middle of the first words of a line of the script, on the screen."""
    def look():
        for n in walk(program.window(SHOW_TITLE)):
            if n.getRoleName() == "section" and words in text_of(n):
                text = n.queryText()
                start = text_of(n).index(words)
                x, y, w, h = text.getRangeExtents(start, start + len(words), pyatspi.DESKTOP_COORDS)
                if w > 0 and h > 0:
                    return x + w // 2, y + h // 2
        return None
    return wait_for(f"the words {words!r} on the screen", look)


def file_chooser(program):
    return next((f for f in frames(program.pid).values() if f.getRoleName() == "file chooser"), None)


def choose_path(program, title, path):
    """Chooses a file in GTK's file dialog by typing its path, as a person may."""
    raise_window(title, program.pid)
    if title:  # an open dialog shows its location field on Ctrl+L; a save dialog has its name field
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
    # The field completes names as they are typed: the path is set whole.
    field = wait_for("the location field", lambda: next((n for n in walk(file_chooser(program))
                                                         if n.getRoleName() == "text" and n.getState().contains(pyatspi.STATE_EDITABLE)), None))
    field.queryEditableText().setTextContents(path)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Return"], check=True)


if __name__ == "__main__":
    sys.exit(main())
