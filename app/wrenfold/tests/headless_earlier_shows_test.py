#!/usr/bin/env python3
"""Shows that earlier builds wrote, opened by `wrenfold --headless`: one saved while its
collaboration window was open holds that window's place among a user's window states. It opens
with every other setting, reopens the windows the show keeps but no collaboration window, and a
save writes the states back without it."""
import json, sys, tempfile

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, DATA = sys.argv[1], sys.argv[2]
COLLABORATION = {"x": 40, "y": 50, "width": 420, "height": 420, "isOpen": True}

with tempfile.TemporaryDirectory(prefix="wf-earlier-") as root:
    path = f"{root}/earlier build.wfx"
    file = json.load(open(f"{DATA}/v0_13_0_full.wfx"))
    file["backendData"] = {"networking": {"osc_server_socket": "127.0.0.1:9000", "osc_server_state": "Disabled"}}
    show = file["showFile"]
    user = show["defaultUsername"]
    view = show["userSettingsByUsername"][user]["viewSettings"]
    view["documentWindowStates"]["Collaboration"] = COLLABORATION
    view["documentWindowStates"]["OscLog"] = {"x": 70, "y": 80, "width": 500, "height": 300, "isOpen": True}
    kept = {t: s for t, s in view["documentWindowStates"].items() if t != "Collaboration"}
    json.dump(file, open(path, "w"))

    app = App(f"{root}/run", [path])
    created = lambda label: app.seen(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == label)
    for label in ("Document:1-Pdf", "Document:1-Widgets", "Document:1-OscLog"):
        app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == label, 60)
    check(created("Document:1-Widgets")[0]["position"] == {"x": 10, "y": 20}, "the widgets window reopens at its place")
    check(not created("Collaboration:1"), "no collaboration window reopens")
    check(not app.dialogs(), f"no dialog: {app.dialogs()}")
    state = app.call("Document:1-Pdf", "get_crdt_root_state_command", {"docKind": "show"})["value"]
    opened = state["userSettingsByUsername"][user]["viewSettings"]
    check(opened["documentWindowStates"] == kept, f"the other window states are kept: {opened['documentWindowStates']}")
    check({k: opened[k] for k in ("currentWindow", "zoomLevel", "tableViewOptions", "showViewMode")} ==
          {k: view[k] for k in ("currentWindow", "zoomLevel", "tableViewOptions", "showViewMode")},
          f"and every other view setting: {opened}")

    # A page of an earlier build may still send the show with that entry; the file gets none.
    app.call("Document:1-Pdf", "mark_document_edited_command")
    r = app.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": [37, 80, 68, 70]})
    check(r.get("ok"), f"the save is taken: {r}")
    app.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess" and r["target"] == "Document:1-Pdf", 60)
    saved = json.load(open(path))["showFile"]
    check('"Collaboration"' not in json.dumps(saved), "the saved show holds no Collaboration key")
    states = saved["userSettingsByUsername"][user]["viewSettings"]["documentWindowStates"]
    # The document's own places (the script window's among them) are saved as for any show.
    check(set(kept) <= set(states) <= {"Pdf", "Widgets", "OscLog", "OutgoingOscLog"},
          f"the saved window states are the show's own: {states}")
    check(not created("Collaboration:1"), "and still no collaboration window")
    app.p.kill()
    app.p.wait(5)

finish()
