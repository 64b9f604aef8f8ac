#!/usr/bin/env python3
"""Drives `wrenfold --headless` through its JSON lines: the command table's texts, opening,
saving (also failed saves), closing and the exit handshake."""
import json, os, shutil, stat, subprocess, sys, tempfile, time

import headless_app
from headless_app import App, check, show_of, finish

BINARY, DATA = sys.argv[1], sys.argv[2]
headless_app.BINARY = BINARY


root = tempfile.mkdtemp(prefix="wf-headless-")
try:
    shows = f"{root}/shows"
    os.makedirs(shows)
    a, b, c = (f"{shows}/{n}.wfx" for n in ("a", "b #1?%"))  if False else (f"{shows}/a.wfx", f"{shows}/b #1?%.wfx", f"{shows}/c.wfx")
    for dst in (a, b, c):
        shutil.copy(f"{DATA}/v0_13_0_full.wfx", dst)
    old = f"{shows}/old.wfx"
    shutil.copy(f"{DATA}/v0_12_4_full.wfx", old)
    show = show_of(a)
    pdf = [37, 80, 68, 70]

    # The command table: unknown names, argument errors, documents reached from global windows.
    app = App(f"{root}/r1")
    check(app.call("Welcome", "is_debug")["value"] is False, "is_debug answers false")
    for name in ("IS_DEBUG", "is_debug ", "is_debu", "", "close_mobile_document_command",
                 "get_export_default_path_command", "get_osc_server_failure"):
        r = app.call("Welcome", name)
        check(r["error"] == f"Command {name} not found", f"unknown command {name!r}: {r}")
    cases = [
        ("save_string", {}, "invalid args `string` for command `save_string`: command save_string missing required key string"),
        ("save_string", {"string": "x"}, "invalid args `filePath` for command `save_string`: command save_string missing required key filePath"),
        ("set_autoupdate", {"autoUpdate": "true"}, "invalid args `autoUpdate` for command `set_autoupdate`: invalid type: string \"true\", expected a boolean"),
        ("set_theme_value", {"systemTheme": "Dark"}, "invalid args `systemTheme` for command `set_theme_value`: unknown variant `Dark`, expected one of `system`, `light`, `dark`"),
        ("set_osc_network_settings", {"port": 65536, "interface": {}}, "invalid args `port` for command `set_osc_network_settings`: invalid value: integer `65536`, expected u16"),
        ("process_internal_crdt_event_command", {"docKind": "show", "update": [], "generation": -1}, "invalid args `generation` for command `process_internal_crdt_event_command`: invalid value: integer `-1`, expected u64"),
        ("new_window_with_file", {"file": 5}, "invalid args `file` for command `new_window_with_file`: invalid type: integer `5`, expected a string"),
        ("get_crdt_root_state_command", {"docKind": "Show"}, "invalid args `docKind` for command `get_crdt_root_state_command`: unknown variant `Show`, expected `show` or `session`"),
        ("mark_document_edited_command", {}, "Failed to get the document instance actor: Parsed window is not a document: Welcome"),
        ("open_widgets_window_command", {}, "Window does not have an associated document ID"),
        ("set_document_window_state_command", {"windowType": "Widgets", "windowState": {"x": 1, "y": 2, "width": 300, "height": 200, "isOpen": True}},
         "Window does not have an associated document ID"),
        # The show keeps the places of its four document windows only.
        ("set_document_window_state_command", {"windowType": "Collaboration", "windowState": {"x": 1, "y": 2, "width": 300, "height": 200, "isOpen": True}},
         "invalid args `windowType` for command `set_document_window_state_command`: unknown variant `Collaboration`, "
         "expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`"),
        ("get_document_pdf", {}, "Failed to fetch document instance actor"),
    ]
    for name, args, error in cases:
        r = app.call("Welcome", name, args)
        check(r.get("error") == error, f"{name} {args}: {r.get('error')!r}")
    r = app.call("Document:7-Pdf", "mark_document_edited_command")
    check(r["error"] == "Failed to get the document instance actor: No document instance found for ID 7", r["error"])
    check(app.call("Welcome", "set_theme_value", {"systemTheme": "dark"})["value"] == "dark", "theme stored")
    check(app.call("Welcome", "get_theme_value")["value"] == "dark", "theme read back")
    check(app.call("Welcome", "get_server_status")["error"] == "Failed to get the document instance actor: Parsed window is not a document: Welcome", "OSC commands need a document")
    check(app.call("Welcome", "save_string", {"string": "x", "filePath": f"{root}/x.csv"}).get("error", "").startswith("This file was not chosen"), "unchosen paths are refused")
    check(not os.path.exists(f"{root}/x.csv"), "nothing written to an unchosen path")
    # A number no JSON text can carry is refused with an answer, never dropped.
    app.p.stdin.write('{"window": "Welcome", "command": "set_theme_value", "id": "inf", "args": {"systemTheme": 1e999}}\n')
    app.p.stdin.write('{"answer": [1, -1e999]}\n')
    app.p.stdin.flush()
    r = app.wait_for(lambda r: r["kind"] == "result" and r["id"] == "inf")
    check(not r["ok"] and r["error"] == "Invalid JSON: a number is out of range (not finite)", f"1e999 refused: {r}")
    r = app.wait_for(lambda r: r["kind"] == "input-error")
    check(r["error"] == "Invalid JSON: a number is out of range (not finite)" and "1e999" in r["line"], f"1e999 answer refused: {r}")
    # A sync line is answered with its own token once every earlier line is in.
    app.send({"sync": {"step": 1}})
    r = app.wait_for(lambda r: r["kind"] == "sync")
    check(r["token"] == {"step": 1}, f"sync answers its token: {r}")

    # A real page behind a window (the browser tests' bridge): its raw posts go in as that
    # window's, and what the core delivers to it comes out as "page" records while it is attached.
    def post(window, message):
        app.send({"window": window, "post": message if isinstance(message, str) else json.dumps(message)})

    app.send({"attach": "Welcome"})
    post("Welcome", {"kind": "invoke", "id": 1, "command": "get_theme_value", "args": {}})
    page = app.wait_for(lambda r: r["kind"] == "page")
    check(page["label"] == "Welcome" and page["message"] == {"kind": "result", "id": 1, "ok": True, "value": "dark"},
          f"the page hears its own answer: {page}")
    post("Welcome", "{not json")
    post("Welcome", {"kind": "invoke", "id": 2, "command": "plugin:window|set_title", "args": {"title": "x"}})
    page = app.wait_for(lambda r: r["kind"] == "page")
    check(page["message"] == {"kind": "result", "id": 2, "ok": False, "error": "Command plugin:window|set_title not allowed"},
          f"a malformed post is dropped and an ungranted one refused: {page}")
    for bad in ({"attach": 5}, {"post": "{}"}, {"window": "Welcome", "post": {"kind": "invoke"}}):
        app.send(bad)
        check(app.wait_for(lambda r: r["kind"] == "input-error")["line"] == json.dumps(bad), f"refused as input: {bad}")
    app.send({"detach": "Welcome"})
    post("Welcome", {"kind": "invoke", "id": 3, "command": "get_theme_value", "args": {}})
    app.call("Welcome", "is_debug")
    check(not app.seen(lambda r: r["kind"] == "page" and r["message"].get("id") == 3), "a detached page hears nothing")

    # Opening: numbers, focus of an open file, wrong extension, migration notice, a PDF. A window that
    # asked for a show closes once the show opened; one whose request opened nothing stays.
    def created(label):
        return app.seen(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == label)

    def destroyed(label):
        return app.seen(lambda r: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == label)

    app.call("Welcome", "new_window_with_file", {"file": a})
    check(created("Document:1-Pdf"), "document 1 opened")
    check(destroyed("Welcome"), "welcome closes once a show opened")
    app.call("Document:1-Pdf", "new_window_with_file", {"file": f"{shows}/../shows/a.wfx"})
    check(not created("Document:2-Pdf"), "an open file is focused, not opened again")
    check(app.seen(lambda r: r["kind"] == "window" and r["op"] == "focus" and r["label"] == "Document:1-Pdf"), "its window is focused")
    check(not destroyed("Document:1-Pdf"), "the asking window stays when nothing opened")
    open(f"{shows}/notes.txt", "w").write("x")
    app.call("Document:1-Pdf", "new_window_with_file", {"file": f"{shows}/notes.txt"})
    check(app.dialogs("Window Creation Error")[-1]["message"] == "Failed to create document window: Invalid file path extension. Only 'pdf' and 'wfx' are supported.", "wrong extension")
    app.call("Document:1-Pdf", "new_window_with_file", {"file": f"{shows}/script.pdf"})
    ev = app.seen(lambda r: r["kind"] == "event" and r["event"] == "OpenPdfImport")
    check(ev and ev[-1]["payload"] == {"path": f"{shows}/script.pdf"} and ev[-1]["target"] == "Welcome", "a PDF goes to the welcome window")
    check(len(created("Welcome")) == 2, "the welcome window opens again for the PDF")
    app.call("Welcome", "new_window_with_file", {"file": old})
    check(created("Document:2-Pdf"), "next free number")
    check(len(app.dialogs("File Migration")) == 1, "migration notice for an older file")
    # The shows' OSC servers are saved on 0.0.0.0: opening asks before listening (declined here).
    app.answer(False)
    app.answer(True)  # the older show is in Performance Mode: closing its window asks first
    app.call("Document:2-Pdf", "new_window_with_file", {"file": b})
    check(created("Document:3-Pdf"), "document 3 opened")
    perf = app.dialogs("Performance Mode")
    check(len(perf) == 1 and perf[0]["message"] == "old is currently in Performance Mode. Are you sure you want to close this window?" and perf[0]["okLabel"] == "Close", perf)
    check(destroyed("Document:2-Pdf") and destroyed("Document:2-Widgets"), "the asking document window closed with its document")
    r = app.call("Document:2-Pdf", "mark_document_edited_command")
    check(r.get("error") == "Failed to get the document instance actor: No document instance found for ID 2", r)
    check(app.call("Document:3-Pdf", "get_document_pdf")["value"]["fileName"] == "b #1?%.wfx", "names with # ? % open the right file")
    # The shared documents a show opens with: the show as read from the file, a fresh session.
    r = app.call("Document:3-Pdf", "get_crdt_root_state_command", {"docKind": "session"})
    check(r.get("value") == {"selectedCuesEditByUsername": {}, "selectedCuesPerformanceByUsername": {},
                             "cueStandbyStates": {}, "root": {"timers": {}}}, f"initial session document: {r}")
    r = app.call("Document:3-Pdf", "get_crdt_root_state_command", {"docKind": "show"})
    stored = show_of(b)
    check(r.get("value", {}).get("defaultUsername") == stored["defaultUsername"]
          and [c["id"] for c in r["value"]["cues"]] == [c["id"] for c in stored["cues"]], f"show document as opened: {r}")
    app.call("Document:3-Pdf", "new_window_with_file", {"file": f"{shows}/script.pdf"})
    app.call("Welcome", "new_window_with_file", {"file": c})
    check(len(created("Document:2-Pdf")) == 2, "a freed number is taken again")

    # Saving: written, SaveSuccess, recent files newest first; concurrent saves write once.
    before = os.stat(a).st_mtime_ns
    app.call("Document:1-Pdf", "mark_document_edited_command")
    check(app.seen(lambda r: r["kind"] == "window" and r["op"] == "title" and r["title"] == "a.wfx - edited"), "edited title")
    # The first save is held after it claimed the document, so the second surely comes while it runs:
    # the second resolves null at once without writing, the first writes once when let go.
    app.send({"holdSaves": True})
    first = app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf}, wait=False)
    check(app.wait_for(lambda r: r["kind"] == "save-held")["window"] == "Document:1-Pdf", "the first save waits at the hold")
    r = app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    check(r["ok"] and r["value"] is None, f"the overlapping save resolves null: {r}")
    check(os.stat(a).st_mtime_ns == before, "nothing written while the first save is held")
    app.send({"holdSaves": False})
    check(app.wait_for(lambda r: r["kind"] == "result" and r["id"] == first)["value"] is None, "the held save resolves null")
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess")
    saves = app.seen(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess")
    check(len(saves) == 1, f"two overlapping saves write once: {saves}")
    check(len(app.seen(lambda r: r["kind"] == "save-held")) == 1, "only the first save reached the hold")
    check(saves and saves[0]["payload"] == {"filePath": a, "fileName": "a.wfx"} and saves[0]["target"] == "Document:1-Pdf", f"one SaveSuccess {saves}")
    check(os.stat(a).st_mtime_ns != before and json.load(open(a))["pdf"] == "JVBERg==", "file written")
    app.call("Document:3-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    recent = app.call("Welcome", "get_recent_file_paths")["value"]
    check([e["path"] for e in recent] == [b, a], f"recent newest first {recent}")
    settings = json.load(open(f"{root}/r1/config/org.wrenfold.desktop/wrenfold-settings.json"))
    check(settings["recent_files"] == [a, b], "settings file oldest first")

    # Save As: the dialog's path gets the .wfx extension in place of its own; a failed save
    # (read-only folder) keeps the old file.
    app.answer(f"{shows}/notes.pdf")
    app.call("Document:2-Pdf", "save_as_showfile_command", {"showFile": show, "pdfData": pdf})
    saved = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess" and r["target"] == "Document:2-Pdf")
    check(saved["payload"] == {"filePath": f"{shows}/notes.wfx", "fileName": "notes.wfx"}, f"Save As replaces the extension: {saved}")
    check(os.path.exists(f"{shows}/notes.wfx") and not os.path.exists(f"{shows}/notes.pdf.wfx"), "notes.pdf is saved as notes.wfx")
    ro = f"{root}/ro"
    os.makedirs(ro)
    shutil.copy(a, f"{ro}/locked.wfx")
    original = open(f"{ro}/locked.wfx", "rb").read()
    os.chmod(ro, 0o555)
    if os.geteuid() != 0:
        app.answer(f"{ro}/locked.wfx")
        app.call("Document:2-Pdf", "save_as_showfile_command", {"showFile": show, "pdfData": pdf})
        fail = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "FailureMessage")
        check(fail["payload"].startswith("Error: Failed to create or write to file: "), fail)
        check(open(f"{ro}/locked.wfx", "rb").read() == original, "read-only folder: old file byte for byte")
    os.chmod(ro, 0o755)
    # A FIFO chosen as the target is refused, not swapped for a file and reported saved.
    pipe = f"{root}/pipe.wfx"
    os.mkfifo(pipe)
    app.answer(pipe)
    app.call("Document:2-Pdf", "save_as_showfile_command", {"showFile": show, "pdfData": pdf})
    fail = app.wait_for(lambda r: r["kind"] == "event" and r["event"] in ("FailureMessage", "SaveSuccess")
                        and r["target"] == "Document:2-Pdf")
    check(fail["event"] == "FailureMessage" and fail["payload"].endswith("Not a regular file"), f"a FIFO is no save target: {fail}")
    check(stat.S_ISFIFO(os.stat(pipe).st_mode), "the FIFO stays a FIFO")

    # Closing: an unsaved document asks "Close File"; cancel keeps it; confirm closes it.
    app.call("Document:2-Pdf", "mark_document_edited_command")
    app.answer(False)
    app.call("Document:2-Pdf", "plugin:window|close")
    d = app.wait_for(lambda r: r["kind"] == "dialog" and r["title"] == "Close File")
    check(d["message"] == "Are you sure you want to close this file without saving your changes?" and d["okLabel"] == "Close without saving" and d["cancelLabel"] == "Cancel", d)
    check(len(destroyed("Document:2-Pdf")) == 1, "cancel keeps the window")
    # An auxiliary window of a document that cannot be reached still opens, with its fixed title
    # and default size.
    r = app.call("Document:7-Pdf", "open_osc_log_window_command")
    made = app.wait_for(lambda l: l["kind"] == "window" and l["op"] == "create" and l["label"] == "Document:7-OscLog", 2)
    check(r["ok"] and made["title"] == "OSC Log" and made["innerSize"] == {"width": 600, "height": 400}, f"{r} {made}")
    app.call("Document:7-OscLog", "plugin:window|close")
    # Exit: three documents, the user cancels at the second; the third is never asked. The dialogs
    # stay open until answered, so the second of two quick exit requests reaches the program while
    # the first confirmation still waits for the user: it must be dropped, not start a second round.
    app.call("Document:3-Pdf", "mark_document_edited_command")
    app.call("Document:1-Pdf", "mark_document_edited_command")
    app.send({"holdDialogs": True})
    earlier = app.dialogs("Wrenfold")
    for r in earlier:
        r["_taken"] = True
    n_before = len(earlier)
    app.send({"exit": 0})
    app.send({"exit": 0})
    quit_box = lambda r: r["kind"] == "dialog" and r.get("title") == "Wrenfold"
    first = app.wait_for(quit_box)
    check(first["message"] == "Quit Wrenfold without saving?", first)
    app.answer(True)
    app.wait_for(quit_box)
    app.answer(False)
    asked = app.dialogs("Wrenfold")[n_before:]
    check(len(asked) == 2, f"asked twice, not thrice: {asked}")
    # The dropped request and the refusal leave no trace in the log.
    for trace in ("exit request is dropped", "exit was cancelled"):
        check(trace not in app.log_text(), f"no log line for the exit handshake: {trace!r}")
    check(not app.seen(lambda r: r["kind"] == "exit"), "a refusal keeps the process alive")
    for _ in range(3):
        app.answer(True)
    r = app.exit(0)
    check(r["code"] == 0, "agreed exit ends with 0")
    app.p.wait(5)

    # Every window of a document closes with it, the collaboration window too: left open, it
    # would serve whichever show next took its document's number.
    quiet = json.load(open(a))
    quiet["backendData"] = {"networking": {"osc_server_socket": "127.0.0.1:9000", "osc_server_state": "Disabled"}}
    first, second, third = (f"{shows}/{name}.wfx" for name in ("first", "second", "third"))
    for path in (first, second, third):
        json.dump(quiet, open(path, "w"))
    app = App(f"{root}/r3", [first, second])
    window_ops = lambda label, op: app.seen(lambda r: r["kind"] == "window" and r["op"] == op and r["label"] == label)
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Document:2-Pdf", 60)
    # Each file of the command line is logged as a file URL before it opens, in argument order.
    for path in (first, second):
        app.wait_for_log(f"[INFO][app_lib] Opening File file://{path}")
    app.send({"window": "Document:1-Pdf", "menu": "Document:ConnectColab:Document:1-Pdf"})
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Collaboration:1", 60)
    r = app.call("Collaboration:1", "set_document_window_state_command",
                 {"windowType": "Widgets", "windowState": {"x": 1, "y": 2, "width": 300, "height": 200, "isOpen": True}})
    check(r.get("error") == "Unknown window label: Collaboration:1", f"the collaboration window is no document window: {r}")
    check(app.call("Collaboration:1", "get_collaboration_role_command").get("value") == "none",
          "yet it reaches its document's collaboration state")
    app.call("Document:1-Pdf", "open_widgets_window_command")
    # The show file keeps the places of the windows it reopens, never the collaboration window's.
    app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess" and r["target"] == "Document:1-Pdf", 60)
    saved = show_of(first)
    kept = sorted(saved["userSettingsByUsername"][saved["defaultUsername"]]["viewSettings"]["documentWindowStates"])
    check("Widgets" in kept and "Collaboration" not in kept, f"the open widgets window's state is saved, the collaboration window's not: {kept}")
    app.call("Document:1-Pdf", "plugin:window|close")
    # The close is decided on a task of its own, after this call has answered: a probe that marked
    # the document edited (as this wait once did) could reach it first on a starved machine, and
    # the close then asked whether to drop the changes. So the wait is for the windows' own ends.
    closing = ("Document:1-Pdf", "Collaboration:1", "Document:1-Widgets")
    try:
        for label in closing:
            app.wait_for(lambda r, label=label: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == label, 120)
    except TimeoutError:
        pass
    gone = [label for label in closing if not window_ops(label, "destroy")]
    end = time.time() + 60
    while "No document instance found for ID 1" not in app.call("Document:1-Pdf", "get_collaboration_role_command").get("error", "") \
            and time.time() < end:
        time.sleep(0.1)
    check(not gone, f"the document's windows all close with its script window (left open: {gone}; "
                    f"dialogs: {[d.get('title') for d in app.seen(lambda r: r['kind'] == 'dialog')][-3:]})")
    app.call("Document:2-Pdf", "new_window_with_file", {"file": third})
    end = time.time() + 60
    while len(window_ops("Document:1-Pdf", "create")) < 2 and time.time() < end:
        time.sleep(0.1)
    check(len(window_ops("Document:1-Pdf", "create")) == 2, "the next show takes number 1")
    check(len(window_ops("Collaboration:1", "create")) == len(window_ops("Collaboration:1", "destroy")),
          "and no collaboration window is left for it")
    app.p.kill()
    app.p.wait(5)

    # A file-size limit (disk full) leaves the old file byte for byte and the document unsaved.
    app = App(f"{root}/r2", [c], limit_file_size=4096)
    app.wait_for_log(f"[INFO][app_lib] Opening File file://{shows}/c.wfx")
    original = open(c, "rb").read()
    big = list(range(256)) * 64
    app.call("Document:1-Pdf", "mark_document_edited_command")
    app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": big})
    fail = app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "FailureMessage")
    check(fail["payload"].startswith("Error: Failed to create or write to file: "), fail)
    check(open(c, "rb").read() == original, "file-size limit: old file byte for byte")
    app.answer(False)
    app.send({"exit": 0})
    check(app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "Wrenfold"), "still unsaved after the failed save")
    app.p.kill()

    # An exit asks a show in Performance Mode with unsaved changes twice. Before the second
    # question the show is brought forward again when the person has gone to another window.
    old_copy = f"{shows}/old-again.wfx"
    shutil.copy(old, old_copy)
    app = App(f"{root}/r4", [old_copy])
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Document:1-Pdf", 60)
    app.call("Document:1-Pdf", "mark_document_edited_command")
    app.send({"holdDialogs": True})
    app.send({"exit": 0})
    app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "Performance Mode")
    app.call("Document:1-Pdf", "open_documentation_window_command")  # the new window takes the focus
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Documentation")
    mark = len(app.lines)
    app.answer(True)
    app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "Wrenfold")
    between = [r for r in app.lines[mark:] if r["kind"] in ("window", "dialog")]
    check(between and between[0].get("op") == "focus" and between[0].get("label") == "Document:1-Pdf",
          f"the unsaved question first brings the show forward: {between}")
    app.answer(False)
    app.p.kill()
finally:
    subprocess.run(["chmod", "-R", "u+w", root])
    shutil.rmtree(root, ignore_errors=True)

finish()
