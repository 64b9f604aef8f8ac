#!/usr/bin/env python3
"""The menus in the real program, through `wrenfold --headless`: the welcome and script windows'
bars as created, menu choices routed to the script window's page, forwarded shortcuts and the
page-sent identifiers acting for their own window, Open Recent refilled after a save, and the update check
command, which asks the (stand-in) feed nothing in headless runs unless asked.

usage: headless_menus_test.py WRENFOLD FIXTURE.wfx"""
import json, os, shutil, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "wrenfold", "tests"))
import headless_app  # noqa: E402  the shared driver of the program's headless mode
from headless_app import App, check, finish  # noqa: E402

BINARY, FIXTURE = sys.argv[1], sys.argv[2]
headless_app.BINARY = BINARY


def drain(app, seconds=0.5):
    """Takes in every line the program writes for `seconds`."""
    end = time.time() + seconds
    while time.time() < end:
        app.seen(lambda r: False)


def since(app, mark, kind):
    return [r for r in app.lines[mark:] if r["kind"] == kind]


def names(menu):
    return [item if isinstance(item, str) else item.get("submenu") or item.get("text") or item.get("predefined") for item in menu]


root = tempfile.mkdtemp(prefix="wf-menus-")
try:
    show = os.path.join(root, "Hamlet.wfx")
    shutil.copy(FIXTURE, show)
    app = App(root, [show])
    creates = {r["label"]: r for r in app.lines if r["kind"] == "window" and r["op"] == "create"}
    script = "Document:1-Pdf"
    check(script in creates, "the script window opened")
    bar = creates[script]["menu"] if script in creates else []
    check(names(bar) == ["File", "Edit", "View", "Window", "Help"], "the script window's bar as created")
    edit = bar[1]["items"] if len(bar) > 1 else []
    add_cue = next((i for i in edit if isinstance(i, dict) and i.get("submenu") == "Add Cue"), {"items": []})
    check(len(add_cue["items"]) > 0 and add_cue["items"][0]["accelerator"] == "CmdOrCtrl+1",
          "Add Cue lists the show's categories with their accelerators")

    mark = len(app.lines)
    app.send({"window": script, "menu": "Document:Undo:" + script})
    event = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "Undo")
    check(event is not None and event["target"] == script, "choosing Undo reaches the script window's page")
    app.send({"window": script, "menu": "Document:Nothing:" + script})
    check(app.wait_for(lambda r: r["kind"] == "input-error") is not None, "an item the bar lacks cannot be chosen")

    # Forwarded shortcuts, as the pages send them.
    def shortcut(command, shortcut_id, window=script):
        app.send({"window": window, "command": command, "args": {"shortcutEventId": shortcut_id}, "id": shortcut_id})
        return app.wait_for(lambda r: r["kind"] == "result" and r.get("id") == shortcut_id)

    mark = len(app.lines)
    check(shortcut("handle_pdf_view_menu_shortcut_command", "Document:ZoomIn")["ok"], "the PDF view shortcut answers")
    drain(app)
    check([r["target"] for r in since(app, mark, "event") if r["event"] == "ZoomIn"] == [script], "ZoomIn is emitted")
    mark = len(app.lines)
    shortcut("handle_pdf_view_menu_shortcut_command", "Document:ZoomOut:Document:2-Pdf")
    shortcut("handle_default_menu_bar_shortcut_command", "RecentFile:V2VsY29tZQ:L2V0Yy9wYXNzd2Q")
    shortcut("handle_default_menu_bar_shortcut_command", "Document:Undo")
    drain(app)
    # A forwarded item acts for the window that sent it, whatever window its text names; a text
    # that is no identifier once the caller is appended is reported as an unknown menu event.
    own = [(r["event"], r["target"]) for r in since(app, mark, "event") if r["event"] in ("ZoomOut", "Undo")]
    check(own == [("ZoomOut", script), ("Undo", script)], f"forwarded items reach the calling window: {own}")
    unknown = [r for r in since(app, mark, "dialog") if "Unknown menu event ID: RecentFile:" in r.get("message", "")]
    check(len(unknown) == 1, "the recent-file text does not parse with the caller appended")
    check(not [r for r in since(app, mark, "window") if r["op"] == "create"], "no window opened for them")

    # Saving records the file in the recent list; the script window's Open Recent follows.
    mark = len(app.lines)
    with open(show) as f:
        show_file = json.load(f)["showFile"]
    app.send({"window": script, "command": "save_showfile_command", "args": {"showFile": show_file, "pdfData": [37, 80]},
              "id": "save"})
    drain(app, 1.5)
    changes = [r for r in since(app, mark, "menu") if r["label"] == script]
    appended = [r for r in changes if r.get("change") == "append"]
    check(any(r["item"].get("text") == "Hamlet.wfx" for r in appended), "Open Recent gained the saved show")
    check(all(r.get("change") in ("remove", "append") for r in changes), "only Open Recent's items changed")

    mark = len(app.lines)
    app.send({"window": "Welcome", "command": "check_for_updates_command", "args": {}, "id": "upd"})
    result = app.wait_for(lambda r: r["kind"] == "result" and r.get("id") == "upd")
    check(result is not None and result["ok"] and result["value"] is None, "check_for_updates_command replies null")
    app.send({"exit": 0})
    app.wait_for(lambda r: r["kind"] == "exit", 15)
finally:
    shutil.rmtree(root, ignore_errors=True)

finish()
