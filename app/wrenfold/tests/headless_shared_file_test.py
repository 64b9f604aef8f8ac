#!/usr/bin/env python3
"""Two copies of the program and one show file, through `wrenfold --headless`: the second copy
says the show is open elsewhere; a save never replaces a file that the other copy changed since
this one read it (it says so and offers Save As); a crashed copy's lock stops nothing; closing
removes the lock once no copy has the show open."""
import json, os, shutil, signal, sys, tempfile, time

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, DATA = sys.argv[1], sys.argv[2]

with tempfile.TemporaryDirectory(prefix="wf-shared-") as root:
    show_path = f"{root}/Hamlet.wfx"
    lock_path = f"{root}/.Hamlet.wfx.lock"
    shutil.copy(f"{DATA}/v0_13_0_full.wfx", show_path)
    show = json.load(open(show_path))["showFile"]
    pdf = [37, 80, 68, 70]

    first = App(f"{root}/a", [show_path])
    check(json.load(open(lock_path))["pid"] == first.p.pid, "the first copy holds the lock")
    check(not first.dialogs("Show Open Elsewhere"), "the first copy is told nothing")
    second = App(f"{root}/b", [show_path])
    told = second.dialogs("Show Open Elsewhere")
    check(len(told) == 1 and f"process {first.p.pid}" in told[0]["message"] and
          told[0]["message"].startswith("Hamlet.wfx is also open in another copy of Wrenfold"), f"the second copy is told: {told}")

    # The second copy saves first; the first copy's save would replace it: refused, Save As offered.
    second.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    second.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess")
    saved_by_second = open(show_path, "rb").read()
    again = f"{root}/Hamlet copy.wfx"
    first.answer(True)    # "Save As…"
    first.answer(again)   # the save dialog's path
    first.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": [37, 80]})
    fail = first.wait_for(lambda r: r["kind"] == "event" and r["event"] in ("FailureMessage", "SaveSuccess"))
    check(fail["event"] == "FailureMessage" and "was changed by another program" in fail["payload"], f"refused: {fail}")
    check(open(show_path, "rb").read() == saved_by_second, "the other copy's save is kept byte for byte")
    asked = first.wait_for(lambda r: r["kind"] == "dialog" and r.get("title") == "File Changed")
    check(asked["okLabel"] == "Save As\u2026", asked)
    saved = first.wait_for(lambda r: r["kind"] == "event" and r["event"] == "SaveSuccess")
    check(saved["payload"]["filePath"] == again and json.load(open(again))["pdf"] == "JVA=", f"saved under the new name: {saved}")
    check(json.load(open(f"{root}/.Hamlet copy.wfx.lock"))["pid"] == first.p.pid, "the new name is locked by its saver")
    # Saved there once, the first copy saves there again without a question.
    first.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    check(first.wait_for(lambda r: r["kind"] == "event" and r["event"] in ("FailureMessage", "SaveSuccess"))["event"] == "SaveSuccess",
          "its own file saves again")
    # And the second copy, whose file nobody changed since its save, saves again too.
    second.call("Document:1-Pdf", "save_showfile_command", {"showFile": show, "pdfData": pdf})
    check(second.wait_for(lambda r: r["kind"] == "event" and r["event"] in ("FailureMessage", "SaveSuccess"))["event"] == "SaveSuccess",
          "an unchanged file saves")

    # A copy that crashes leaves its lock; it stops nobody and is not named.
    second.p.send_signal(signal.SIGKILL)
    second.p.wait()
    check(os.path.exists(lock_path), "the crashed copy's lock stays behind")
    third = App(f"{root}/c", [show_path])
    check(not third.dialogs("Show Open Elsewhere"), f"a crashed copy is nobody: {third.dialogs()}")
    check(json.load(open(lock_path))["pid"] == third.p.pid, "the stale lock is taken over")
    # Closing the show removes the lock; the other copy's lock is left alone. Its last window
    # closed, the program exits, often before it answers the close: the test waits for the window.
    third.call("Document:1-Pdf", "plugin:window|close", wait=False)
    third.wait_for(lambda r: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == "Document:1-Pdf")
    end = time.time() + 5
    while os.path.exists(lock_path) and time.time() < end:
        time.sleep(0.05)
    check(not os.path.exists(lock_path), "closing removes the lock")
    check(os.path.exists(f"{root}/.Hamlet copy.wfx.lock"), "another show's lock stays")
    for app in (first, third):
        app.p.kill()

    # The lock lasts while any copy has the show open: A opens, B opens and closes, C is told of A.
    other_path = f"{root}/Macbeth.wfx"
    shutil.copy(f"{DATA}/v0_13_0_full.wfx", other_path)
    a = App(f"{root}/d", [other_path])
    b = App(f"{root}/e", [other_path])
    check(len(b.dialogs("Show Open Elsewhere")) == 1, "B is told of A")
    b.call("Document:1-Pdf", "plugin:window|close", wait=False)
    b.wait_for(lambda r: r["kind"] == "window" and r["op"] == "destroy" and r["label"] == "Document:1-Pdf")
    b.p.wait(10)
    c = App(f"{root}/f", [other_path])
    told = c.dialogs("Show Open Elsewhere")
    check(len(told) == 1 and f"process {a.p.pid}" in told[0]["message"] and f"process {b.p.pid}" not in told[0]["message"],
          f"C is told of A, who still has it open, and not of B: {told}")
    for app in (a, c):
        app.p.kill()

finish()
