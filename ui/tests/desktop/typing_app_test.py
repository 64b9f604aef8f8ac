#!/usr/bin/env python3
"""Notes typed fast into a cue's editor in the wrenfold program's script window, on its desktop
shell under a virtual display (run inside xvfb-run and dbus-run-session), with real key presses and
a click on the script at once (xdotool), read back through the accessibility tree that WebKitGTK
exposes (AT-SPI): every key reaches the cue's notes, in order, and the editor closes. (That no key
reaches the script is the browser test's: the keys there come in after the click on purpose.)
Then a click on the viewer's page field, a page number typed and Enter bring that page into view.
Before the keys, the add button's tooltip goes with the press that opens the editor, and the
view's scrollbars stand still in the seconds after it scrolled to show the editor.

WebKit hands a busy page its key presses one at a time and its pointer presses beside them, so
there the click can come in ahead of the last keys. Busy loops beside the program (the fourth
argument, 2 when it is not given) make the page busy from the moment the script is shown. A
screenshot after the click is kept in the folder of the third argument.

    typing_app_test.py WRENFOLD SHOW_FILE PDF_FILE SCREENSHOT_FOLDER [BUSY_LOOPS]
"""
import base64, os, shutil, subprocess, sys, tempfile, time

import pyatspi

from atspi_desktop import EDITED, Checks, click, edit_mode_show, extents, find, frames, holds_for, page_text, pixels_of, program_env, raise_window, run_program, screenshot, text_of, wait_for, walk

WRENFOLD, SHOW, PDF, SHOTS = sys.argv[1:5]
LOOPS = int(sys.argv[5]) if len(sys.argv) > 5 else 2
SCRIPT_TITLE = "Show.wfx"
TYPED = "Then a slow fade, and snap to night in journey mode (Wagnerian)"
check = Checks()


def window():
    shown = frames()
    return shown.get(SCRIPT_TITLE) or shown.get(SCRIPT_TITLE + EDITED)


def in_window(what, lookup, timeout=30.0):
    return wait_for(what, lambda: lookup(window()), timeout)


def main():
    os.makedirs(SHOTS, exist_ok=True)
    root = tempfile.mkdtemp(prefix="wrenfold-typing-")
    show = f"{root}/{SCRIPT_TITLE}"
    with open(PDF, "rb") as f:
        edit_mode_show(SHOW, show, base64.b64encode(f.read()).decode())
    env = program_env(root)
    try:
        run_program([WRENFOLD, show], env, drive, check)
    finally:
        for loop in busy:
            loop.terminate()
            loop.wait(10)
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


# The busy loops, started once the script is shown: the program's start is not what they test,
# and on two cores they took as much processor time as the start itself.
busy = []


def drive():
    wait_for("the script with its cues", lambda: "house to half" in page_text(window()) or None, timeout=120)
    busy.extend(subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(LOOPS))
    raise_window(SCRIPT_TITLE)
    # An added cue opens for editing, the focus in its notes. The add button's tooltip, shown
    # while the pointer rests on the button, goes with the press and stays away while the pointer
    # rests there on (WebKitGTK tells of a leave when the press's pointer capture ends).
    add = in_window("the add button", lambda w: find(w, "push button", name="Add Lighting Cue"))
    x, y, w, h = extents(add)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], check=True)
    # WebKitGTK shows the tooltip's text as a section of its own.
    tip = lambda: find(window(), "section", contains="Add Lighting Cue")  # noqa: E731
    try:
        wait_for("the add button's tooltip", tip, timeout=10)
        check(True, "the add button shows its tooltip while pointed at")
    except TimeoutError:
        check(False, "the add button shows its tooltip while pointed at")
    click(add, SCRIPT_TITLE)
    notes = in_window("the notes field", lambda w: find(w, "entry", name="Cue notes"))
    # The keys are typed once the field has the focus: on a starved machine the editor can stand
    # open a moment before its notes take it, and keys typed then belong to the script.
    wait_for("the notes field to take the focus", lambda: notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=30)
    check(holds_for(lambda: not tip(), 1.0), "the press put the tooltip away, and it stays away while the pointer rests on the button")
    web = in_window("the page", lambda w: find(w, "document web"))
    x, y, w, h = extents(web)
    # The view scrolled sideways to show the editor. Its scrollbars then stand still: overlay
    # scrollbars, which fade out two seconds after a scroll, were repainted with every frame of
    # the fade, and a page drawn without compositing (no GPU here) sent each frame holding a
    # typed key as one picture spanning the field and both scrollbars.
    strip = (x, y + h - 24, w * 3 // 4, 24)  # the view's bottom edge, left of the add-cue column
    shots = []
    for i in range(5):
        screenshot(f"{SHOTS}/scrollbar_{i}.png")
        shots.append(pixels_of(f"{SHOTS}/scrollbar_{i}.png", strip))
        time.sleep(0.6)
    check(all(shot == shots[0] for shot in shots), "the view's scrollbars stand still in the seconds after it scrolled to show the editor")
    # The script's page, left of the cue column, below the toolbar.
    away = (x + w // 5, y + h // 2)
    subprocess.run(["xdotool", "type", "--delay", "1", TYPED], check=True)
    subprocess.run(["xdotool", "mousemove", str(away[0]), str(away[1]), "click", "1"], check=True)
    want = TYPED.strip()
    try:
        wait_for("the notes typed", lambda: want in page_text(window()) and not find(window(), "entry", name="Cue notes"), timeout=30)
        kept = True
    except TimeoutError:
        kept = False
    screenshot(f"{SHOTS}/typing_after_click.png")
    shown = [t for t in page_text(window()).split("\n") if "Wagner" in t]
    check(kept, f"every key typed fast reaches the cue's notes in order ({shown})")

    # The native Window menu opened and closed while a cue's notes are typed: the focus comes
    # back to the notes, so Ctrl+A and Backspace there empty the notes, not the show.
    click(in_window("the add button", lambda w: find(w, "push button", name="Add Lighting Cue")), SCRIPT_TITLE)
    notes = in_window("the second notes field", lambda w: find(w, "entry", name="Cue notes"))
    wait_for("the second notes field to take the focus", lambda: notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "20", "Dim the"], check=True)
    wait_for("the second notes typed", lambda: text_of(notes) == "Dim the", timeout=30)
    menu = find(find(window(), "menu bar"), "menu", name="Window")
    mx, my, mw, mh = extents(menu)
    subprocess.run(["xdotool", "mousemove", str(mx + mw // 2), str(my + mh // 2), "click", "1"], check=True)
    wait_for("the Window menu open", lambda: find(menu, "menu item", name="Open Widgets Window").getState().contains(pyatspi.STATE_SHOWING), timeout=15)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the notes field to take the focus back", lambda: notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=15)
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
    try:
        emptied = wait_for("the second notes emptied", lambda: text_of(notes) == "", timeout=15) is not None
    except TimeoutError:
        emptied = False
    screenshot(f"{SHOTS}/after_window_menu.png")
    check(emptied and want in page_text(window()),
          f"after the Window menu, Ctrl+A and Backspace empty the notes being typed and leave the other cues ({text_of(notes)!r})")
    subprocess.run(["xdotool", "key", "Escape"], check=True)

    # A click on the page field selects the number shown; the one typed replaces it. The third
    # page's first line then lies in the view (the viewer lays out the text of the pages shown).
    _, top, _, height = extents(web)
    page_3_shown = lambda: next((n for n in walk(window()) if "A public place" in text_of(n) and top <= extents(n)[1] < top + height), None)
    check(page_3_shown() is None, "the third page is out of view at first")
    click(in_window("the page field", lambda w: find(w, "entry", name="Page")), SCRIPT_TITLE)
    subprocess.run(["xdotool", "type", "--delay", "1", "3"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    try:
        went = wait_for("the third page", page_3_shown, timeout=15) is not None
    except TimeoutError:
        went = False
    screenshot(f"{SHOTS}/page_field.png")
    check(went, "a page number typed and Enter bring that page into view")


if __name__ == "__main__":
    sys.exit(main())
