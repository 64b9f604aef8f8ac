"""Window synchronisation through the real program: the core's answers to windows' updates and
version reports, the stale-generation refusal, records reset with the window, the minute metrics
line. (Real edits of real replicas are driven from the engine's WebAssembly build by
ui/e2e/window_sync_real_core.mjs.)"""
import base64, json, shutil, subprocess, sys, tempfile, time

import headless_app
from headless_app import App, check, finish

headless_app.BINARY = sys.argv[1]
KELMTOOL = sys.argv[3]
PDF, WIDGETS = "Document:1-Pdf", "Document:1-Widgets"
EMPTY_VV = [0]  # a version vector with no entries: a window that holds nothing

with tempfile.TemporaryDirectory() as root:
    # Copies of their own: a show open in another test's program at the same time would be
    # reported as open elsewhere.
    for name in ("v0_13_0_minimal.wfx", "v0_13_0_full.wfx"):
        shutil.copy(f"{sys.argv[2]}/{name}", f"{root}/{name}")
    show = f"{root}/v0_13_0_minimal.wfx"
    app = App(root, [show])
    app.wait_for_log("CRDT sync metrics: incremental_updates=0 incremental_bytes=0 vv_checks=0")
    check(app.call(PDF, "open_widgets_window_command")["ok"], "the widgets window opens")

    def updates(target=None, since=0):
        events = app.seen(lambda r: r["kind"] == "event" and r["event"] == "crdt_update_1")
        return [e for e in events[since:] if target is None or e["target"] == target]

    def count():
        return len(updates())

    snapshot = app.call(PDF, "get_crdt_snapshot_command", {"docKind": "show"})["value"]
    check(isinstance(snapshot, list) and len(snapshot) > 20, "the show snapshot comes as bytes")
    encoded = app.call(PDF, "get_crdt_snapshot_command", {"docKind": "show", "encoding": "base64"})["value"]
    check(isinstance(encoded, str) and list(base64.b64decode(encoded)) == snapshot, "the show snapshot as base64 holds the same bytes")
    # A value of these keys other than the ones they know, like any extra key, changes nothing.
    for extra in ({"encoding": "hex"}, {"encoding": 5}, {"withTree": "yes"}, {"withTree": False}, {"unknown": [1]}):
        r = app.call(PDF, "get_crdt_snapshot_command", {"docKind": "show", **extra})
        check(r.get("value") == snapshot, f"{extra} changes nothing: {r}")

    # With the tree: the snapshot (base64 whatever the encoding) and the tree a replica loaded from
    # it walks to, roots by name. No edit came between, so the snapshot is the one above.
    def tree_of(blob, name):
        with open(f"{root}/{name}.blob", "wb") as f:
            f.write(blob)
        return subprocess.run([KELMTOOL, "tree", f"{root}/{name}.blob"], check=True, capture_output=True, text=True).stdout

    for kind, args in [("show", {}), ("show", {"encoding": "base64"}), ("session", {})]:
        r = app.call(PDF, "get_crdt_snapshot_command", {"docKind": kind, "withTree": True, **args})
        answer = r.get("value") or {}
        check(sorted(answer) == ["snapshot", "tree"], f"{kind} {args}: the snapshot and the tree: {r}")
        blob = base64.b64decode(answer["snapshot"])
        if kind == "show":
            check(list(blob) == snapshot, f"{args}: the snapshot of the same version")
        tree = answer["tree"]
        check(json.loads(tree_of(blob, kind)) == tree and list(tree) == sorted(tree) and tree,
              f"{kind} {args}: a replica of the snapshot walks to the tree: {tree}")
    r = app.call(PDF, "get_crdt_snapshot_command", {"docKind": "show", "withTree": True, "encoding": "hex"})
    check(sorted(r.get("value") or {}) == ["snapshot", "tree"], f"an unknown encoding beside withTree changes nothing: {r}")
    r = app.call("Welcome", "get_crdt_snapshot_command", {"docKind": "show"})
    check(r.get("error", "").startswith("Failed to get document actor: Failed to get the document instance actor: "),
          f"the welcome window has no document: {r}")

    # An update the core already holds is passed to both windows all the same, with its origin.
    before = count()
    r = app.call(WIDGETS, "process_internal_crdt_event_command",
                 {"docKind": "show", "update": snapshot, "vv": None, "generation": 1})
    check(r["ok"] and r["value"] is None, f"accepted: {r}")
    sent = updates(since=before)
    check(sorted(e["target"] for e in sent) == [PDF, WIDGETS], f"both windows hear the update: {sent}")
    check(all(e["payload"]["origin"] == {"Frontend": {"Document": {"document_number": 1, "window_type": "Widgets"}}}
              and e["payload"]["update"] == snapshot and e["payload"]["protocolVersion"] == 1 for e in sent),
          "the event names the sending window and carries its bytes")

    # An update that does not import goes to nobody; the sender, which said it holds nothing,
    # is brought up to the core's version, alone.
    before = count()
    r = app.call(WIDGETS, "process_internal_crdt_event_command",
                 {"docKind": "show", "update": [1, 2, 3, 4], "vv": EMPTY_VV, "generation": 1})
    check(r["ok"], f"the command still answers null: {r}")
    app.wait_for_log("[WARN][app_lib::state::document_instance_state::document_instance_actor_collab_ext] Failed to import CRDT show update")
    sent = updates(since=before)
    check(len(sent) == 1 and sent[0]["target"] == WIDGETS and sent[0]["payload"]["origin"] == "Backend"
          and len(sent[0]["payload"]["update"]) > 0, f"only a repair to the sender: {sent}")

    # A malformed version vector with an update: counted and logged, the update still passed on.
    before = count()
    r = app.call(PDF, "process_internal_crdt_event_command",
                 {"docKind": "session", "update": app.call(PDF, "get_crdt_snapshot_command", {"docKind": "session"})["value"],
                  "vv": [255, 255], "generation": 3})
    app.wait_for_log("Ignoring malformed window VV for Session")
    check(len(updates(since=before)) == 2, "the session update reached both windows")

    # Generations: a lower one is dropped without a word (the window repairs itself; it is no
    # error to show), an equal one accepted, the other kind and window independent.
    before = count()
    r = app.call(PDF, "sync_crdt_vv_command", {"docKind": "session", "vv": EMPTY_VV, "generation": 2})
    check(r.get("ok") and r["value"] is None, f"a stale generation is no error: {r}")
    r = app.call(PDF, "process_internal_crdt_event_command",
                 {"docKind": "session", "update": app.call(PDF, "get_crdt_snapshot_command", {"docKind": "session"})["value"],
                  "vv": EMPTY_VV, "generation": 2})
    check(r.get("ok") and r["value"] is None, f"a stale update is no error: {r}")
    check(len(updates(since=before)) == 0, "a stale generation's report and update are dropped, not answered or relayed")
    check("stale replica generation" not in app.log_text(), "and leave no trace in the log")
    check(not app.seen(lambda l: l["kind"] == "event" and l["event"] == "FailureMessage"), "nothing is shown for it")
    check(app.call(PDF, "sync_crdt_vv_command", {"docKind": "show", "vv": EMPTY_VV, "generation": 2})["ok"],
          "the show record has its own generation")
    r = app.call(PDF, "process_internal_crdt_event_command", {"docKind": "show", "update": [], "generation": -1})
    check(r.get("error", "").startswith("invalid args `generation`"), f"a negative generation is an argument error: {r}")

    # A window's version equal to the core's: nothing sent. One that lacks everything: a repair
    # to it alone.
    core_vv = [e for e in updates() if e["payload"]["docKind"] == "session"][-1]["payload"]["vv"]
    before = count()
    r = app.call(WIDGETS, "sync_crdt_vv_command", {"docKind": "session", "vv": core_vv, "generation": 1})
    check(r["ok"] and len(updates(since=before)) == 0, "an equal version gets nothing")
    r = app.call(WIDGETS, "sync_crdt_vv_command", {"docKind": "show", "vv": [9, 9, 9], "generation": 1})
    app.wait_for_log("Ignoring undecodable VV from peer for Show")
    sent = updates(since=before)
    check(len(sent) == 1 and sent[0]["target"] == WIDGETS and sent[0]["payload"]["update"] == [],
          f"an undecodable report is answered with the core's version alone: {sent}")

    # A window whose version stays concurrent (it names a peer the core never heard of): six
    # repairs, then one snapshot, and every window of the document is told it is re-synced.
    ahead = [1, 7, 10]  # peer 7 at counter 5
    shown_before = len(app.seen(lambda l: l["kind"] == "event" and l["event"] == "FailureMessage"))
    for _ in range(8):
        check(app.call(WIDGETS, "sync_crdt_vv_command", {"docKind": "show", "vv": ahead, "generation": 1})["ok"],
              "a concurrent report")
        time.sleep(0.3)  # past the core's repair throttle
    told = app.seen(lambda l: l["kind"] == "event" and l["event"] == "FailureMessage")[shown_before:]
    check(sorted(t["target"] for t in told) == sorted([PDF, WIDGETS]) and
          all(t["payload"] == "Re-syncing document" for t in told),
          f"the escalation is shown in every window of the document: {told}")

    # The widgets window closes and opens again: its page counts from 1 again and is heard.
    check(app.call(WIDGETS, "process_internal_crdt_event_command",
                   {"docKind": "show", "update": snapshot, "generation": 9})["ok"], "generation 9")
    app.call(WIDGETS, "plugin:window|close")
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == WIDGETS)
    check(app.call(PDF, "open_widgets_window_command")["ok"], "the widgets window opens again")
    r = app.call(WIDGETS, "process_internal_crdt_event_command", {"docKind": "show", "update": snapshot, "generation": 1})
    check(r["ok"], f"the new page's first generation is accepted: {r}")

    # The document is marked edited only when the show changed: an update that moves the
    # version but writes a key no show reader knows leaves it saved; a peer's new category does not.
    def peer_update(name, state):
        with open(f"{root}/{name}.json", "w") as f:
            json.dump(state, f)
        subprocess.run([KELMTOOL, "snapshot", f"{root}/{name}.json", f"{root}/{name}.blob"], check=True)
        return list(open(f"{root}/{name}.blob", "rb").read())

    def edited_titles():
        return app.seen(lambda r: r["kind"] == "window" and r["op"] == "title" and r["title"].endswith(" - edited"))

    check(not edited_titles(), "opened saved")
    r = app.call(PDF, "process_internal_crdt_event_command",
                 {"docKind": "show", "update": peer_update("unknown", {"root": {"noReaderKnowsThis": "x"}}), "generation": 5})
    check(r["ok"] and len(updates()) > 0, f"the update is imported and passed on: {r}")
    check(not edited_titles(), "equal show content: still saved")
    # A peer's maps nested 25 deep (in the session, which holds nothing of the tool's peer yet):
    # the tree still reads, its JSON nesting twice as deep.
    deep = {}
    for _ in range(25):
        deep = {"a": deep}
    r = app.call(PDF, "process_internal_crdt_event_command",
                 {"docKind": "session", "update": peer_update("deep", {"root": {"deep": deep}}), "generation": 7})
    answer = app.call(PDF, "get_crdt_snapshot_command", {"docKind": "session", "withTree": True}).get("value") or {}
    check(r["ok"] and "deep" in answer.get("tree", {}).get("root", [None, None, {}])[2]
          and json.loads(tree_of(base64.b64decode(answer["snapshot"]), "deep")) == answer["tree"],
          f"a deeply nested document answers its tree: {str(answer)[:200]}")
    # Another show's document (its own peer) brings cues and categories: the show changed.
    app.call("Welcome", "new_window_with_file", {"file": f"{root}/v0_13_0_full.wfx"})
    # Its window's first snapshot with the tree, made ahead while the page loads, is of the
    # version the window asks at: an edit between is in it.
    r = app.call("Document:2-Pdf", "process_internal_crdt_event_command",
                 {"docKind": "session", "update": peer_update("early", {"root": {"editedBeforeAsked": "x"}}), "generation": 1})
    first = app.call("Document:2-Pdf", "get_crdt_snapshot_command", {"docKind": "session", "withTree": True}).get("value") or {}
    check(r["ok"] and "editedBeforeAsked" in first.get("tree", {}).get("root", [None, None, {}])[2]
          and json.loads(tree_of(base64.b64decode(first["snapshot"]), "early")) == first["tree"],
          f"a first snapshot asked after an edit holds the edit: {str(first)[:200]}")
    other = app.call("Document:2-Pdf", "get_crdt_snapshot_command", {"docKind": "show"})["value"]
    full = app.call("Document:2-Pdf", "get_crdt_snapshot_command", {"docKind": "show", "withTree": True})["value"]
    check(len(full["tree"]["cues"][2]) > 0 and json.loads(tree_of(base64.b64decode(full["snapshot"]), "full")) == full["tree"],
          "a show with cues: a replica of the snapshot walks to the tree")
    r = app.call(PDF, "process_internal_crdt_event_command", {"docKind": "show", "update": other, "generation": 6})
    check(r["ok"] and [t["label"] for t in edited_titles()] == [PDF], f"a changed show marks the document edited: {r}")
    app.answer(True)  # quit without saving
    app.exit()
finish()
