#!/usr/bin/env python3
"""File names in any encoding, the settings file and the settings commands, through `wrenfold
--headless`: a show or PDF whose name is not UTF-8 never breaks the settings file nor reaches the
page as such bytes, a new welcome window lists the recent files as they are on disk now, the
theme reaches every window, the setters of an unreadable settings file, and a save in a folder
where no new file can be made."""
import json, os, shutil, subprocess, sys, tempfile

import headless_app
from headless_app import App, check, events, show_of, finish

BINARY, DATA = sys.argv[1], sys.argv[2]
headless_app.BINARY = BINARY
PDF_BYTES = [37, 80, 68, 70]
SETTINGS_ERROR = "Error: Could not read from settings on disk"


def settings(root):
    """The settings file as the next start reads it: strict UTF-8 JSON text."""
    with open(f"{root}/config/org.wrenfold.desktop/wrenfold-settings.json", "rb") as f:
        raw = f.read()
    try:
        return json.loads(raw.decode("utf-8"))
    except ValueError as e:
        return f"unreadable: {e}: {raw!r}"


def recent_items(create):
    """The Open Recent items of a window's menu bar as created: text -> enabled."""
    def walk(items):
        for item in items or []:
            if isinstance(item, dict) and item.get("submenu") == "Open Recent":
                return {i["text"]: i["enabled"] for i in item["items"] if isinstance(i, dict) and "text" in i}
            if isinstance(item, dict) and "items" in item:
                found = walk(item["items"])
                if found is not None:
                    return found
        return None
    return walk(create["menu"]) or {}


root = tempfile.mkdtemp(prefix="wf-paths-")
try:
    shows = f"{root}/shows"
    os.makedirs(shows)
    fixture = f"{DATA}/v0_13_0_full.wfx"
    show = show_of(fixture)

    # A show named with a Latin-1 byte, opened from the command line and saved: the settings file
    # stays JSON text, its entry with U+FFFD, and the next start reads it.
    latin = os.fsdecode(b"Caf\xe9.wfx")
    shutil.copy(fixture, f"{shows}/{latin}")
    app = App(f"{root}/r1", [f"{shows}/{latin}"])
    r = app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": PDF_BYTES})
    check(r["ok"], f"the show saves: {r}")
    success = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess")
    check(success["payload"] == {"filePath": "untitled", "fileName": "Script 1"}, f"SaveSuccess of a name that is no text: {success}")
    recent = app.call("Welcome", "get_recent_file_paths")["value"]
    check(recent == [{"path": f"{shows}/Caf\ufffd.wfx", "status": "missing"}], f"the recent entry as text: {recent}")
    app.exit()
    stored = settings(f"{root}/r1")
    check(isinstance(stored, dict) and stored.get("recent_files") == [f"{shows}/Caf\ufffd.wfx"],
          f"the settings file holds the name with U+FFFD: {stored}")
    app = App(f"{root}/r1")
    check(not app.dialogs(SETTINGS_ERROR), "the next start reads the settings")
    check(app.call("Welcome", "get_recent_file_paths")["value"] == recent, "and its recent files")
    app.exit()

    # A PDF named so: the import dialog hears its path as text.
    pdf_name = os.fsdecode(b"Caf\xe9.pdf")
    shutil.copy(f"{DATA}/tiny.pdf", f"{shows}/{pdf_name}")
    app = App(f"{root}/r2", [f"{shows}/{pdf_name}"])
    opened = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "OpenPdfImport")
    check(opened["payload"] == {"path": f"{shows}/Caf\ufffd.pdf"}, f"OpenPdfImport carries text: {opened}")
    r = app.call("Welcome", "take_pending_pdf_import_command")
    check(r.get("value") == f"{shows}/Caf\ufffd.pdf", f"the pending import as text: {r}")
    app.exit()

    # Recent files [A, B]; B deleted on disk: a welcome window made now lists B disabled, from the
    # script window's New and for a PDF opened from it.
    a, b = f"{shows}/a.wfx", f"{shows}/b.wfx"
    for path in (a, b):
        shutil.copy(fixture, path)
    app = App(f"{root}/r3", [a, b])
    for n in (1, 2):
        check(app.call(f"Document:{n}-Pdf", "save_showfile_command", {"showFile": show, "pdfData": PDF_BYTES})["ok"], f"save {n}")
    app.call("Welcome", "get_recent_file_paths")  # the saves have reached the list
    os.remove(b)
    app.send({"window": "Document:1-Pdf", "menu": "Document:New:Document:1-Pdf"})
    create = app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Welcome")
    check(recent_items(create) == {"b.wfx": False, "a.wfx": True} or recent_items(create) == {b: False, a: True},
          f"the new welcome window's Open Recent: {recent_items(create)}")
    app.call("Welcome", "plugin:window|close")
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == "Welcome")
    os.remove(a)
    shutil.copy(f"{DATA}/tiny.pdf", f"{shows}/script.pdf")
    app.call("Document:1-Pdf", "new_window_with_file", {"file": f"{shows}/script.pdf"})
    create = app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Welcome")
    check(not any(recent_items(create).values()) and len(recent_items(create)) == 2,
          f"the welcome window opened for a PDF lists both as missing: {recent_items(create)}")

    # The theme: every window takes it; "ThemeChange" goes to the caller.
    r = app.call("Welcome", "set_theme_value", {"systemTheme": "dark"})
    check(r.get("value") == "dark", r)
    themed = app.seen(lambda r: r["kind"] == "window" and r["op"] == "theme")
    check(sorted(t["label"] for t in themed) == sorted(["Welcome", "Document:1-Pdf", "Document:2-Pdf"] +
                                                       [l for l in ("Document:1-Widgets", "Document:2-Widgets")
                                                        if any(c["label"] == l for c in app.lines if c["kind"] == "window" and c["op"] == "create")])
          and all(t["theme"] == "dark" for t in themed), f"every window takes the theme: {themed}")
    change = events(app, "ThemeChange")
    check([(e["target"], e["payload"]) for e in change] == [("Welcome", "dark")], f"ThemeChange to the caller: {change}")
    app.exit()
    # The next start applies the stored theme: the welcome window is drawn dark.
    app = App(f"{root}/r3")
    app.send({"attach": "Welcome"})
    app.send({"window": "Welcome", "post": json.dumps({"kind": "invoke", "id": 1, "command": "plugin:window|theme", "args": {}})})
    page = app.wait_for(lambda r: r["kind"] == "page" and r["message"].get("id") == 1)
    check(page["message"].get("value") == "dark", f"the stored theme is applied at start: {page}")
    app.exit()

    # An unreadable settings file: each setter shows the error, writes nothing, and still answers
    # its value (the theme setters tell the caller, set_theme_value applies the theme).
    os.makedirs(f"{root}/r4/config/org.wrenfold.desktop")
    with open(f"{root}/r4/config/org.wrenfold.desktop/wrenfold-settings.json", "w") as f:
        f.write("{not json")
    app = App(f"{root}/r4")
    cases = [("set_theme_value", {"systemTheme": "light"}, "light"),
             ("set_pdf_content_theme_value", {"pdfContentTheme": "dark"}, "dark"),
             ("set_autoupdate", {"autoUpdate": False}, False),
             ("set_username_command", {"username": "  Ada "}, "Ada"),
             ("set_documentation_last_page_command", {"page": "Cues"}, None)]
    for name, args, value in cases:
        before = len(app.dialogs(SETTINGS_ERROR))
        r = app.call("Welcome", name, args)
        check(r["ok"] and r["value"] == value, f"{name} answers its value: {r}")
        check(len(app.dialogs(SETTINGS_ERROR)) == before + 1, f"{name} shows the settings error once")
    check([e["payload"] for e in events(app, "ThemeChange")] == ["light"], "ThemeChange told")
    check([e["payload"] for e in events(app, "PdfContentThemeChange")] == ["dark"], "PdfContentThemeChange told")
    check([t["theme"] for t in app.seen(lambda r: r["kind"] == "window" and r["op"] == "theme")] == ["light"], "the theme applied")
    app.exit()
    with open(f"{root}/r4/config/org.wrenfold.desktop/wrenfold-settings.json") as f:
        check(f.read() == "{not json", "nothing written over the unreadable file")

    # A folder where no new file can be made (the program run as an unprivileged user when the
    # tests run as root, so that permissions hold): the writable show is saved over in place.
    locked, home = f"{root}/locked", f"{root}/r5"
    os.makedirs(locked)
    os.makedirs(home)
    shutil.copy(fixture, f"{locked}/show.wfx")
    user, program = None, BINARY
    if os.geteuid() == 0:
        os.chmod(root, 0o755)
        for path in (home, locked, f"{locked}/show.wfx"):
            os.chown(path, 65534, 65534)
        user = 65534
        # The checkout may lie in a folder only its owner can enter (a clone into mktemp -d):
        # the unprivileged user runs a copy of the program from the test's own folder.
        program = f"{root}/wrenfold"
        shutil.copy(BINARY, program)
    os.chmod(locked, 0o555)
    # Started like every other run here, so the save is sent only once the show is open.
    app = App(home, [f"{locked}/show.wfx"], env={"HOME": home}, program=program, user=user)
    changed = dict(show, cues=show["cues"][:1])
    result = app.call("Document:1-Pdf", "save_showfile_command", {"showFile": changed, "pdfData": PDF_BYTES})
    results = [result]
    failures = events(app, "FailureMessage")
    app.exit()
    check(results and results[0]["ok"] and not failures, f"the save in a locked folder succeeds: {results} {failures}")
    check(len(show_of(f"{locked}/show.wfx")["cues"]) == 1, "the show on disk is the one saved")
    check(os.listdir(locked) == ["show.wfx"], f"nothing else in the folder: {os.listdir(locked)}")
finally:
    for dirpath, dirnames, _ in os.walk(root):
        for d in dirnames:
            os.chmod(os.path.join(dirpath, d), 0o755)
    shutil.rmtree(root, ignore_errors=True)
finish()
