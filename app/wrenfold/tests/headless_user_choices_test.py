#!/usr/bin/env python3
"""What the user picks in a page's dialogs, and what goes on while a question waits for them,
through `wrenfold --headless`: an export written to the path chosen in the page's save dialog,
and every document and command answering while a show's "Start the OSC server?", a "Close File"
or an exit question is unanswered."""
import json, shutil, socket, sys, tempfile, time

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, DATA = sys.argv[1], sys.argv[2]


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("0.0.0.0", 0))
        return s.getsockname()[1]


def answered(call):
    """The result line of a call, or None when the program did not answer in time."""
    try:
        return call()
    except TimeoutError:
        return None


with tempfile.TemporaryDirectory(prefix="wf-choices-") as root:
    app = App(f"{root}/run")

    # The page's own save dialog (the CSV export): the path it returns may be written.
    csv = f"{root}/cue list.csv"
    app.send({"attach": "Welcome"})
    app.answer(csv)
    app.send({"window": "Welcome", "post": json.dumps(
        {"kind": "invoke", "id": 1, "command": "plugin:dialog|save",
         "args": {"title": "Export CSV", "defaultPath": "cues.csv", "filters": [{"name": "CSV", "extensions": ["csv"]}]}})})
    page = app.wait_for(lambda r: r["kind"] == "page" and r["message"].get("id") == 1)
    check(page["message"] == {"kind": "result", "id": 1, "ok": True, "value": csv}, f"the page hears the chosen path: {page}")
    r = app.call("Welcome", "save_string", {"string": "Cue,Notes\n1,Go\n", "filePath": csv})
    check(r.get("ok") and r["value"] is None, f"the chosen path is written: {r}")
    check(open(csv).read() == "Cue,Notes\n1,Go\n" if r.get("ok") else False, "the file holds the export")
    # A cancelled dialog grants nothing.
    app.send({"window": "Welcome", "post": json.dumps({"kind": "invoke", "id": 2, "command": "plugin:dialog|save", "args": {}})})
    page = app.wait_for(lambda r: r["kind"] == "page" and r["message"].get("id") == 2)
    check(page["message"].get("value") is None, f"cancelled: {page}")
    r = app.call("Welcome", "save_string", {"string": "x", "filePath": f"{root}/other.csv"})
    check(r.get("error", "").startswith("This file was not chosen"), f"a path never chosen stays refused: {r}")
    app.send({"detach": "Welcome"})

    # Two shows whose OSC servers are saved listening on every interface: each asks first.
    port_a, port_b = free_udp_port(), free_udp_port()
    shows = []
    for name, port in (("a", port_a), ("b", port_b)):
        with open(f"{DATA}/v0_13_0_full.wfx") as f:
            show = json.load(f)
        show["backendData"]["networking"]["osc_server_socket"] = f"0.0.0.0:{port}"
        path = f"{root}/{name}.wfx"
        with open(path, "w") as f:
            json.dump(show, f)
        shows.append(path)
    app.send({"holdDialogs": True})
    opening = app.call("Welcome", "new_window_with_file", {"file": shows[0]}, wait=False)
    asked = app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "OSC Server")
    check(asked["message"] == f"a.wfx has its OSC server set to listen on 0.0.0.0:{port_a}, where other computers on "
                              "the network can reach it. Start the OSC server?", asked)
    # While nobody answers: the new window loads its document, menus and lookups answer, another
    # show opens, and the call that opened the first one has finished.
    r = answered(lambda: app.call("Document:1-Pdf", "get_document_pdf"))
    check(r is not None and r.get("value", {}).get("fileName") == "a.wfx", f"the new window gets its document: {r}")
    check(answered(lambda: app.wait_for(lambda l: l["kind"] == "result" and l["id"] == opening)) is not None,
          "opening does not wait for the answer")
    r = answered(lambda: app.call("Document:1-Pdf", "get_recent_file_paths"))
    check(r is not None and r.get("ok"), f"recent files answer: {r}")
    r = answered(lambda: app.call("Document:1-Pdf", "get_server_status"))
    check(r is not None and r.get("value") is False, f"the server waits for the answer: {r}")
    r = answered(lambda: app.call("Welcome", "new_window_with_file", {"file": shows[1]}))
    check(r is not None and app.seen(lambda l: l["kind"] == "window" and l["op"] == "create" and l["label"] == "Document:2-Pdf"),
          "another show opens meanwhile")
    check(len(app.dialogs("OSC Server")) == 2, "the second show asks its own question")
    # The answers, oldest question first: start the first show's server, keep the second's stopped.
    app.answer(True)
    app.answer(False)
    end = time.time() + 10
    while time.time() < end and app.call("Document:1-Pdf", "get_server_status").get("value") is not True:
        time.sleep(0.05)
    check(app.call("Document:1-Pdf", "get_server_status").get("value") is True, "agreed: the first server listens")
    check(app.call("Document:2-Pdf", "get_server_status").get("value") is False, "declined: the second stays stopped")
    app.p.kill()

    # A "Close File" question, then an exit question, before the person: files open meanwhile,
    # each in its own window, and a file already open is found and brought to the front.
    plain = []
    for name in ("c", "d", "e"):
        path = f"{root}/{name}.wfx"
        shutil.copy(f"{DATA}/v0_13_0_minimal.wfx", path)
        plain.append(path)
    app = App(f"{root}/run2", [plain[0]])
    app.call("Document:1-Pdf", "mark_document_edited_command")
    app.send({"holdDialogs": True})
    app.call("Document:1-Pdf", "plugin:window|close")
    app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "Close File")
    created = lambda label: app.seen(lambda l: l["kind"] == "window" and l["op"] == "create" and l["label"] == label)
    r = answered(lambda: app.call("Welcome", "new_window_with_file", {"file": plain[1]}))
    check(r is not None and r.get("ok") and created("Document:2-Pdf"), f"a file opens while Close File waits: {r}")
    r = answered(lambda: app.call("Welcome", "new_window_with_file", {"file": plain[0]}))
    check(r is not None and app.seen(lambda l: l["kind"] == "window" and l["op"] == "focus" and l["label"] == "Document:1-Pdf"),
          f"the open file is brought to the front, not opened twice: {r}")
    r = answered(lambda: app.call("Document:1-Pdf", "get_recent_file_paths"))
    check(r is not None and r.get("ok"), f"recent files answer while Close File waits: {r}")
    app.answer(False)  # keep it
    app.send({"exit": 0})
    app.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "Wrenfold")
    r = answered(lambda: app.call("Welcome", "new_window_with_file", {"file": plain[2]}))
    check(r is not None and r.get("ok") and created("Document:3-Pdf"), f"a file opens while the exit question waits: {r}")
    app.answer(False)  # stay
    app.seen(lambda l: False)  # quiet again: the refusal has been handled (it leaves no log line)
    check(not app.seen(lambda l: l["kind"] == "window" and l["op"] == "destroy" and l["label"] == "Document:1-Pdf"),
          "the declined questions keep the first show open")

    # Closing a document window: its page hears "close-requested", and the window goes once the
    # page's window-state tracker has reported it closed (or after a while without a report).
    W = "Document:2-Widgets"
    destroyed = lambda label: app.seen_now(lambda l: l["kind"] == "window" and l["op"] == "destroy" and l["label"] == label)
    report = lambda is_open: app.call(W, "set_document_window_state_command", {"windowType": "Widgets", "windowState":
                                      {"x": 10, "y": 20, "width": 800, "height": 600, "isOpen": is_open}})
    for page_reports in (True, False):
        check(app.call("Document:2-Pdf", "open_widgets_window_command").get("ok"), "the widgets window opens")
        app.send({"attach": W})
        gone_before = len(destroyed(W))
        check(report(True).get("ok"), "the tracker's report while open")
        app.call(W, "plugin:window|close", wait=False)
        heard = app.wait_for(lambda l: l["kind"] == "page" and l["label"] == W and
                             l["message"].get("event") == "wrenfold://window/close-requested")
        check(heard["message"]["target"] == W, f"the page hears its own close request: {heard}")
        time.sleep(0.3)
        check(len(destroyed(W)) == gone_before, "the window stays until its page has reported")
        if page_reports:
            check(report(False).get("ok"), "the closing report")
            app.wait_for(lambda l: l["kind"] == "window" and l["op"] == "destroy" and l["label"] == W, 2)
        else:
            app.wait_for(lambda l: l["kind"] == "window" and l["op"] == "destroy" and l["label"] == W, 5)
    app.p.kill()

finish()
