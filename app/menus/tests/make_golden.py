#!/usr/bin/env python3
"""Writes the expected script-window menu bars of the golden test, from the item tables and
bar layouts as the application's menus define them; independent of the C++ builders.

Cases: 0, 3 and 12 cue categories (the second one hidden) x the three view modes x no recent
files or two (the second one missing). Run from this folder: python3 make_golden.py"""
import base64, json, os

LABEL = "Document:1-Pdf"
ALL = {"editMode", "performanceMode", "customizeViewMode"}
EDIT = {"editMode"}
DOC = {  # item: (label, accelerator, enabled modes)
    "New": ("New", "CmdOrCtrl+N", ALL), "Open": ("Open", "CmdOrCtrl+O", {"editMode", "customizeViewMode"}),
    "ConnectColab": ("Connect to Collaboration Server", None, EDIT), "Close": ("Close", "Ctrl+W", ALL),
    "Import": ("Import PDF", "CmdOrCtrl+I", EDIT), "Settings": ("Show File Settings", "CmdOrCtrl+,", EDIT),
    "Save": ("Save", "CmdOrCtrl+S", ALL), "SaveAs": ("Save As", "CmdOrCtrl+Shift+S", EDIT),
    "ExportTable": ("Export Table of Cues (CSV)...", None, EDIT), "ExportPDF": ("Export PDF...", "CmdOrCtrl+E", EDIT),
    "OpenWidgetsWindow": ("Open Widgets Window", None, ALL), "GoToCue": ("Go to Cue", "CmdOrCtrl+G", ALL),
    "Find": ("Find", "CmdOrCtrl+F", ALL), "ZoomIn": ("Zoom In", "CmdOrCtrl+=", ALL),
    "ZoomOut": ("Zoom Out", "CmdOrCtrl+-", ALL), "SelectAll": ("Select All", "CmdOrCtrl+A", EDIT),
    "ClearCueSelection": ("Clear Cue Selection", None, EDIT), "Undo": ("Undo", "CmdOrCtrl+Z", EDIT),
    "Redo": ("Redo", "CmdOrCtrl+Shift+Z", EDIT), "RenumberCues": ("Renumber Cues", None, EDIT),
    "EditPerformanceLayout": ("Edit Performance Mode Layout", None, EDIT),
    "ToggleEditPerformanceMode": ("Toggle Edit/Performance Mode", "CmdOrCtrl+Enter", {"editMode", "performanceMode"}),
    "AboutShowFile": ("Show File Summary", "CmdOrCtrl+Y", ALL), "Merge": ("Merge Show Files", None, EDIT),
}
SEP = "separator"


def plain(id, text, enabled, accelerator=None):
    return {"id": id, "text": text, "enabled": enabled, "accelerator": accelerator}


def sub(text, items, enabled=True, id=None):
    return {"submenu": text, "id": id, "enabled": enabled, "items": items}


def pre(name):
    return {"predefined": name}


def doc(item, mode):
    text, accel, modes = DOC[item]
    return plain(f"Document:{item}:{LABEL}", text, mode in modes, accel)


def b64(text):
    return base64.urlsafe_b64encode(text.encode()).rstrip(b"=").decode()


def open_recent(recent, enabled):
    if not recent:
        items = [plain("RecentFile:Empty", "No Recent Files", False)]
    else:
        items = [plain(f"RecentFile:{b64(LABEL)}:{b64(path)}", os.path.basename(path), enabled and not missing)
                 for path, missing in recent]
    return sub("Open Recent", items, enabled)


def category_id(n):
    return f"00000000-0000-4000-8000-{n:012d}"


def bar(count, mode, recent):
    cats = [(category_id(n), f"Category {n}", n != 2) for n in range(1, count + 1)]
    d = lambda item: doc(item, mode)
    add_cue = [plain(f"AddCue:{n}:{LABEL}", f"{n}: {name}" + ("" if visible else " (not visible)"),
                     visible and mode == "editMode", f"CmdOrCtrl+{n}")
               for n, (_, name, visible) in enumerate(cats[:9], 1)]
    renumber = [plain(f"RenumberCuesInCategory:{n}:{LABEL}", name, visible)
                for n, (_, name, visible) in enumerate(cats[:9], 1)]
    help_menu = sub("Help", [pre("About"), plain("Global:Documentation", "Open Documentation", True),
                             plain("Global:Website", "Open Website", True),
                             plain("Global:Acknowledgements", "Acknowledgements and Legal", True),
                             plain("Global:Update", "Check for Updates...", True)], id="__wrenfold:help-menu__")
    return [
        sub("File", [d("New"), d("Open"), open_recent(recent, mode != "performanceMode"), d("Save"), d("SaveAs"), SEP,
                     d("Import"), d("Merge"), SEP, d("ExportPDF"), d("ExportTable"), SEP, d("Settings"),
                     d("AboutShowFile"), SEP, d("ConnectColab"), SEP, d("Close")]),
        sub("Edit", [d("Undo"), d("Redo"), SEP, pre("Cut"), pre("Copy"), pre("Paste"), d("SelectAll"),
                     d("ClearCueSelection"), SEP, sub("Add Cue", add_cue, count > 0), SEP, d("RenumberCues"),
                     sub("Renumber Cues in Category", renumber, mode == "editMode" and count > 0),
                     d("EditPerformanceLayout")]),
        sub("View", [d("GoToCue"), d("Find"), d("ZoomIn"), d("ZoomOut"), SEP, d("ToggleEditPerformanceMode")]),
        sub("Window", [pre("Maximize"), d("OpenWidgetsWindow"), SEP, d("Close")], id="__wrenfold:window-menu__"),
        help_menu,
    ]


RECENT = {"none": [], "two": [("/shows/Hamlet.wfx", False), ("/shows/Old/Macbeth.wfx", True)]}
if __name__ == "__main__":
    for count in (0, 3, 12):
        for mode in ("editMode", "performanceMode", "customizeViewMode"):
            for name, recent in RECENT.items():
                with open(f"data/document_bar_{count}_{mode}_{name}.json", "w") as out:
                    json.dump(bar(count, mode, recent), out, indent=1)
                    out.write("\n")
