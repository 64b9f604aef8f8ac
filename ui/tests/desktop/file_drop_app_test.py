#!/usr/bin/env python3
"""Files dragged from another program onto the wrenfold program's script window, on its desktop
shell under a virtual display (run inside xvfb-run and dbus-run-session): real XDND drags from a
GTK drag source (drag_source.py), made with xdotool's pointer, seen through the accessibility tree
that WebKitGTK exposes (AT-SPI).

- a text file dropped on the script (which a browser would show in place of the page) leaves the
  window on the application page;
- a PDF dragged over the "Import PDF" dialog lights its drop zone, and dropped, is chosen and
  imported;
- a show file dragged over the "Merge Show File" dialog shows "Drop file to merge", and dropped,
  is read and merged.

Screenshots of both dialogs while a file is held over them are kept in the folder of the fourth
argument.

    file_drop_app_test.py WRENFOLD SHOW_FILE PDF_FILE SCREENSHOT_FOLDER
"""
import json, os, shutil, subprocess, sys, tempfile, threading

from atspi_desktop import (Checks, activate, click, extents, find, holds_for, in_window, menu_item, page_text, raise_window,
                           run_program, settled_screenshot, wait_for, window)

WRENFOLD, SHOW, PDF, SHOTS = sys.argv[1:5]
SCRIPT_TITLE = "Show.wfx"
SOURCE_TITLE = "Drag source"
HERE = os.path.dirname(os.path.abspath(__file__))
check = Checks()


def pointer(*steps):
    subprocess.run(["xdotool", *steps], check=True)


class Drag:
    """A drag of `path` from a drag source window to the screen point (x, y), held there until
    released."""

    def __init__(self, path, x, y):
        self.source = subprocess.Popen([sys.executable, f"{HERE}/drag_source.py", "1100", "900", path], stdout=subprocess.PIPE, text=True)
        self.said = []
        threading.Thread(target=lambda: self.said.extend(line.strip() for line in self.source.stdout), daemon=True).start()
        wait_for("the drag source", lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{SOURCE_TITLE}$"],
                                                          capture_output=True, text=True).stdout.split())
        raise_window(SOURCE_TITLE)
        pointer("mousemove", "1150", "925", "mousedown", "1")
        # GTK starts a drag once the pointer has moved past its threshold; XDND then follows it.
        pointer("mousemove", str(1150 + (x - 1150) // 10), str(925 + (y - 925) // 10))
        wait_for("the drag to begin", lambda: "begin" in self.said, timeout=10)
        for i in range(2, 11):
            pointer("mousemove", str(1150 + (x - 1150) * i // 10), str(925 + (y - 925) * i // 10))
        # A last move inside the point, as a hand comes to rest: the window under it has had a
        # position inside before the release.
        pointer("mousemove", str(x + 1), str(y + 1))
        pointer("mousemove", str(x), str(y))

    def release(self):
        pointer("mouseup", "1")
        wait_for("the drag to end", lambda: "end" in self.said, timeout=15)
        self.source.terminate()
        self.source.wait(10)


def middle(node):
    x, y, w, h = extents(node)
    return x + w // 2, y + h // 2


def main():
    os.makedirs(SHOTS, exist_ok=True)
    root = tempfile.mkdtemp(prefix="wrenfold-file-drop-")
    show, incoming, pdf = f"{root}/{SCRIPT_TITLE}", f"{root}/Incoming Show.wfx", f"{root}/New Script.pdf"
    notes = f"{root}/notes.txt"
    with open(SHOW) as f:
        data = json.load(f)
    user = data["showFile"]["userSettingsByUsername"][data["showFile"]["defaultUsername"]]
    user["viewSettings"]["showViewMode"] = "editMode"  # importing and merging are editing
    for path in (show, incoming):
        with open(path, "w") as f:
            json.dump(data, f)
    shutil.copyfile(PDF, pdf)
    with open(notes, "w") as f:
        f.write("Rehearsal notes: blackout late in act two\n")
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    try:
        run_program([WRENFOLD, show], env, lambda: drive(incoming, pdf, notes), check)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return check.summary()


def drive(incoming, pdf, notes):
    wait_for("the script with its cues", lambda: "LX-1" in page_text(window(SCRIPT_TITLE)) or None, timeout=120)
    raise_window(SCRIPT_TITLE)
    web = in_window(SCRIPT_TITLE, "the page", lambda w: find(w, "document web"))
    x, y = middle(web)

    # Dropped on the script, where nothing takes files: the window keeps the application page.
    Drag(notes, x, y).release()
    on_page = lambda: (lambda text: "LX-1" in text and "Rehearsal notes" not in text)(page_text(window(SCRIPT_TITLE)))
    check(holds_for(on_page, 2), "a file dropped on the script leaves the window on the application page")

    # The import dialog: held over it, its drop zone lights; dropped, the PDF is chosen and imported.
    activate(menu_item(SCRIPT_TITLE, "File", "Import PDF"))
    zone = in_window(SCRIPT_TITLE, "the PDF drop zone", lambda w: find(w, None, contains="Drag and drop your PDF script here"))
    drag = Drag(pdf, *middle(zone))
    settled_screenshot(f"{SHOTS}/import_drop_state.png")
    drag.release()
    name = in_window(SCRIPT_TITLE, "the dropped PDF chosen", lambda w: find(w, None, contains="New Script.pdf"))
    check(name is not None, "a PDF dropped on the import dialog is chosen")
    click(in_window(SCRIPT_TITLE, "Confirm Import", lambda w: find(w, "push button", name="Confirm Import")), SCRIPT_TITLE)
    done = in_window(SCRIPT_TITLE, "the import's end", lambda w: find(w, None, contains="The PDF was imported successfully."), timeout=60)
    check(done is not None, "the dropped PDF is imported")
    click(in_window(SCRIPT_TITLE, "Done", lambda w: find(w, "push button", name="Done")), SCRIPT_TITLE)
    wait_for("the import dialog closed", lambda: "Import Complete" not in page_text(window(SCRIPT_TITLE)))

    # The merge dialog: held over it, "Drop file to merge"; dropped, the show is read and merged.
    activate(menu_item(SCRIPT_TITLE, "File", "Merge Show Files"))
    zone = in_window(SCRIPT_TITLE, "the merge drop area", lambda w: find(w, None, contains="Drop a show file here"))
    drag = Drag(incoming, *middle(zone))
    held = in_window(SCRIPT_TITLE, "the drop state", lambda w: find(w, None, contains="Drop file to merge"), timeout=10)
    check(held is not None, "a show file held over the merge dialog shows \"Drop file to merge\"")
    settled_screenshot(f"{SHOTS}/merge_drop_state.png")
    drag.release()
    sections = in_window(SCRIPT_TITLE, "the incoming show's sections", lambda w: find(w, None, contains="Merge Cue Categories:"))
    check(sections is not None, "a show file dropped on the merge dialog is read")
    category = in_window(SCRIPT_TITLE, "an incoming category", lambda w: find(w, "check box", name="Lighting"))
    click(category, SCRIPT_TITLE)
    click(in_window(SCRIPT_TITLE, "Merge", lambda w: find(w, "push button", name="Merge")), SCRIPT_TITLE)
    closed = wait_for("the merge dialog closed", lambda: "Merge Cue Categories:" not in page_text(window(SCRIPT_TITLE)))
    check(closed, "the dropped show file is merged and the dialog closes")


if __name__ == "__main__":
    sys.exit(main())
