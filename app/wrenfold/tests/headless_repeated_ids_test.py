#!/usr/bin/env python3
"""A show whose cues share identifiers opens in `wrenfold --headless`: the first cue keeps its
identifier, each later one gets a fresh one, links keep naming the first, and opening it alone
leaves the document saved."""
import json, os, shutil, sys, tempfile

import headless_app
from headless_app import App, check, finish

BINARY, DATA = sys.argv[1], sys.argv[2]
headless_app.BINARY = BINARY

root = tempfile.mkdtemp(prefix="wf-headless-ids-")
try:
    with open(f"{DATA}/v0_13_0_full.wfx") as f:
        container = json.load(f)
    cues = container["showFile"]["cues"]
    first, second = cues[0], cues[1]  # the second links to the first
    shared = first["id"]
    copy = dict(first, cueNumber="7", cueDestination={"cueId": shared})
    second["id"] = shared  # now two cues with the first's identifier, both linking to it
    cues.append(copy)      # and a third
    path = f"{root}/repeated.wfx"
    with open(path, "w") as f:
        json.dump(container, f)
    on_disk = open(path, "rb").read()

    app = App(f"{root}/r", [path])
    app.wait_for(lambda r: r["kind"] == "window" and r["op"] == "create" and r["label"] == "Document:1-Pdf")
    r = app.call("Document:1-Pdf", "get_crdt_root_state_command", {"docKind": "show"})
    opened = r.get("value", {}).get("cues", [])
    ids = [c["id"] for c in opened]
    check(len(opened) == 3, f"all three cues open: {r}")
    check(len(set(ids)) == 3, f"no two cues share an identifier: {ids}")
    check(ids[:1] == [shared], f"the first cue keeps its identifier: {ids}")
    check([c["cueNumber"] for c in opened] == [first["cueNumber"], second["cueNumber"], "7"], f"cues in order: {opened}")
    check([c.get("cueDestination") for c in opened[1:]] == [{"cueId": shared}, {"cueId": shared}],
          f"the later cues' links name the first cue: {opened}")
    app.wait_for_log("Repaired show file references while reading")
    check(open(path, "rb").read() == on_disk, "the file is not rewritten by opening it")
    check(not app.seen(lambda r: r["kind"] == "window" and r["op"] == "title" and r["title"].endswith("- edited")),
          "opening the show leaves it saved")
    app.exit()
finally:
    shutil.rmtree(root, ignore_errors=True)
finish()
