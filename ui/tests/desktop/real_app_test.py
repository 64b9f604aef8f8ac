#!/usr/bin/env python3
"""The wrenfold program on its desktop shell, as a stage manager meets it: under a virtual
display (run inside xvfb-run and dbus-run-session), driven through the accessibility tree that
WebKitGTK exposes (AT-SPI) and real pointer clicks (xdotool).

A settings folder with a dark theme and three recent shows (one missing, one a folder): the
welcome window, served from the embedded asset table, lists them in the core's order and marks
the missing one; its ground is the dark theme's; a click on the missing one shows the page's
native "File not found" box; "Delete File" on the folder is confirmed in the page, refused by the
core, and the refusal shows in the welcome window and not in the other open window; "Open File"
reaches the core, which shows its open dialog; choosing a show opens its script window and
closes the welcome window, and the script window shows the show's script with its cues. The
screenshots of the welcome window and of the script window are kept beside the fourth argument.

The program is started the way a stage manager starts it, by `scripts/run`, told that the tree
is set up and built already (WF_RUN_NO_BUILD) and which build folder holds the program.

    real_app_test.py SCRIPTS_RUN BUILD_FOLDER SHOW_FILE SCREENSHOT
"""
import json, os, re, shutil, subprocess, sys, tempfile

import pyatspi

from atspi_desktop import (Checks, brightness_at, click, find, frames, holds_for, message_box, page_text, run_program, settled_screenshot, text_of,
                          wait_for, walk)

RUN, BUILD_FOLDER, SHOW, SCREENSHOT = sys.argv[1:5]
# The document window's screenshot, beside the welcome window's.
DOCUMENT_SCREENSHOT = re.sub(r"(\.png)?$", "_document.png", SCREENSHOT, count=1)
check = Checks()


def main():
    root = tempfile.mkdtemp(prefix="wrenfold-desktop-")
    shows = f"{root}/shows"
    os.makedirs(shows)
    hamlet, tempest, lear = f"{shows}/Hamlet.wfx", f"{shows}/The Tempest.wfx", f"{root}/usb/Lear.wfx"
    with open(SHOW) as f:
        show = json.load(f)
    # The welcome window is under test, not the OSC server: a stopped server on loopback asks
    # nothing when the show opens.
    show["backendData"]["networking"] = {"osc_server_socket": "127.0.0.1:9000", "osc_server_state": "Disabled"}
    with open(hamlet, "w") as f:
        json.dump(show, f)
    os.makedirs(tempest)  # something is there, but not a show file
    settings = f"{root}/config/org.wrenfold.desktop"
    os.makedirs(settings)
    with open(f"{settings}/wrenfold-settings.json", "w") as f:
        # oldest first, as the core keeps them; the welcome window shows newest first
        json.dump({"theme-preference": json.dumps("dark"), "recent_files": [tempest, lear, hamlet]}, f)
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}  # the pages' tree is how we see them
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state",
               WF_RUN_NO_BUILD="1", WF_BUILD_DIR=BUILD_FOLDER)
    # The script execs the program: its process is the program's.
    run_program([RUN], env, lambda: drive(hamlet, tempest, lear), check)
    shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def rows_of(welcome):
    return [n for n in walk(welcome) if n.getRoleName() == "table row"]


def row_path(row):
    panel = find(row, "panel")
    return panel.name if panel else ""


def in_welcome(what, lookup):
    """An element of the welcome window, looked up afresh until it is there: the window's tree is
    rebuilt under us (after a message box closes, say), and a node held from before then answers
    only "the application no longer exists"."""
    return wait_for(what, lambda: lookup(frames()["Wrenfold"]))


def drive(hamlet, tempest, lear):
    welcome = wait_for("the welcome window", lambda: frames().get("Wrenfold"))
    rows = wait_for("three recent files", lambda: len(rows_of(welcome)) == 3 and rows_of(welcome))
    check([row_path(r) for r in rows] == [hamlet, lear, tempest], "the recent files newest first, as the core keeps them")
    marked = [find(r, "image", name="Could not locate this file") is not None for r in rows]
    check(marked == [False, True, False], f"only the missing show is marked missing ({marked})")

    # The dark theme from the settings (the page starts light until the core answers): the
    # page's ground beside the logo.
    x, y, w, h = find(welcome, "document web").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def dark_screenshot():
        subprocess.run(["import", "-window", "root", SCREENSHOT], check=True)
        return brightness_at(SCREENSHOT, x + 8, y + h - 8) < 40

    try:
        check(wait_for("the dark theme", dark_screenshot, timeout=15), "the page follows the dark theme of the settings")
    except TimeoutError:
        check(False, "the page follows the dark theme of the settings")

    # A second window, which must not hear the welcome window's failures.
    click(in_welcome("the legal button", lambda w: find(w, "push button", name="ACKNOWLEDGEMENTS & LEGAL")), "Wrenfold")
    legal = wait_for("the acknowledgements window", lambda: frames().get("Wrenfold - Acknowledgements & Legal"))
    wait_for("the acknowledgements page", lambda: "Acknowledgements" in page_text(legal) or None)

    # A missing show: the page itself says so in a native message box (a granted shell call).
    click(in_welcome("the missing show's row", lambda w: find(rows_of(w)[1], "table cell")), "Wrenfold")
    notice = wait_for("the File not found box", lambda: message_box(f"The file at {lear} could not be found."))
    click(find(notice, "push button", name="OK"), "File not found")
    wait_for("the box to close", lambda: not message_box(f"The file at {lear} could not be found."))

    # "Delete File" on a recent entry that is a folder: confirmed in the page, refused by the core,
    # and the refusal shows in the welcome window and not in the other open window.
    click(in_welcome("the folder's row menu button", lambda w: find(rows_of(w)[2], "push button", name="More actions")),
          "Wrenfold")
    delete = in_welcome("the row menu", lambda w: find(w, "menu item", contains="Delete File"))
    click(delete, "Wrenfold")
    confirm = wait_for("the Delete File confirmation", lambda: message_box(
        'Delete "The Tempest.wfx" from disk? This cannot be undone.'))
    check(find(confirm, "push button", name="Cancel") is not None, "the deletion asks OK or Cancel")
    click(find(confirm, "push button", name="OK"), "Delete File")
    failure = in_welcome("the failure message", lambda w: next(
        (t.strip() for t in (text_of(n) for n in walk(w)) if t.strip().startswith("Error: ")), None))
    check(failure == "Error: Only files can be deleted from the recent files list.", f"the core's refusal shows ({failure!r})")
    # An event sent to every window would reach the other one within moments.
    def legal_text():
        return wait_for("the acknowledgements page's text", lambda: page_text(frames()["Wrenfold - Acknowledgements & Legal"]))

    check(holds_for(lambda: "Error: " not in legal_text(), 2), "the failure shows in the calling window only")
    check(os.path.isdir(tempest), "the refused deletion left the folder alone")

    # "Open File": the core shows its native open dialog; cancelled, nothing opens.
    click(in_welcome("the Open File button", lambda w: find(w, "push button", name="Open File")), "Wrenfold")
    chooser = wait_for("the open dialog", lambda: frames().get("Open Wrenfold File"))
    check(chooser.getRoleName() in ("file chooser", "dialog"), "Open File shows the core's open dialog")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the open dialog to close", lambda: "Open Wrenfold File" not in frames())

    # Choosing a show opens its script window; the welcome window then closes.
    click(in_welcome("the first show's row", lambda w: find(rows_of(w)[0], "table cell")), "Wrenfold")
    def script_window():
        return next((f for n, f in frames().items() if n.startswith("Hamlet")), None)

    wait_for("the script window", script_window)
    wait_for("the welcome window to close", lambda: "Wrenfold" not in frames())
    # The title comes from the core before the page has loaded its show-model module and drawn
    # the script, so the wait is for the script's own words and a cue beside them. Compiling that
    # module is the page's slowest step on a busy machine, hence the longer wait; the window is
    # looked up afresh each time, as its tree is rebuilt while the page loads.
    def script_page():
        text = page_text(script_window())
        # pdf.js fills a page's text layer a run at a time: every word checked is waited for.
        return text if all(word in text for word in ("Hamlet", "Act one, scene one", "LX-1")) else None

    shown = wait_for("the script's first page with its cues", script_page, timeout=120)
    # Without a window manager the acknowledgements window, open since the start, lies over the
    # script window whatever is raised: closed first, with its title bar's Close button.
    legal_title = "Wrenfold - Acknowledgements & Legal"
    click(wait_for("the acknowledgements window's Close button",
                   lambda: find(frames()[legal_title], "push button", name="Close")), legal_title)
    wait_for("the acknowledgements window to close", lambda: legal_title not in frames())
    subprocess.run(["xdotool", "search", "--name", "^Hamlet", "windowraise"], check=False)
    settled_screenshot(DOCUMENT_SCREENSHOT)  # the arrows follow the bodies by a frame or two
    check("Hamlet" in shown, "the script window shows the show's script and its cues")


if __name__ == "__main__":
    sys.exit(main())
