#!/usr/bin/env python3
"""Notes typed into a cue's editor in the wrenfold program's script window, on its desktop shell
under a virtual display (run inside xvfb-run or scripts/xvfb-test, and dbus-run-session): CHARS
characters typed with real key presses (xdotool) DELAY ms apart, timed from the last key until
the notes field shows the whole text, read through the accessibility tree WebKitGTK exposes
(AT-SPI). Prints the figures as JSON and fails only when the text never arrives.

    typing_window_bench.py WRENFOLD SHOW_FILE PDF_FILE [--chars 132] [--delay 10] [--runs 3]
        [--loops 0] [--limit 60] [--field editor|table] [--settle 0] [--profile PREFIX]
        [--screenshot PREFIX]

--loops: CPU-bound loops beside the program (in this session); --limit: seconds to wait for the
text of one run; --field table: the first row's notes in the table view (emptied before each run);
--settle SECONDS: a pause between the opened field and the first key (the editor's opening then
falls outside the processor time per key); --profile PREFIX: the web process recorded with perf
while it takes the keys (PREFIX-RUN.data); --screenshot PREFIX: the screen half-way through the
keys and once they are shown (PREFIX-RUN-typing.png, PREFIX-RUN-shown.png).
The figures hold the processor time per key of the web process and of the program's own.
"""
import argparse, base64, json, os, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "tests", "desktop"))
import pyatspi  # noqa: E402

from atspi_desktop import EDITED, click, find, frames, page_text, raise_window, run_program, screenshot, text_of, wait_for  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("wrenfold")
parser.add_argument("show")
parser.add_argument("pdf")
parser.add_argument("--chars", type=int, default=132)
parser.add_argument("--delay", type=int, default=10)
parser.add_argument("--runs", type=int, default=3)
parser.add_argument("--loops", type=int, default=0)
parser.add_argument("--limit", type=float, default=60)
parser.add_argument("--field", choices=["editor", "table"], default="editor")
parser.add_argument("--settle", type=float, default=0)
parser.add_argument("--profile")
parser.add_argument("--screenshot")
opt = parser.parse_args()
TITLE = "Show.wfx"
# Words of a stage manager's note, repeated to the length asked for.
WORDS = "Fade the house to half on the bell, then snap to the night state with the moon special up "
TEXT = (WORDS * (opt.chars // len(WORDS) + 1))[:opt.chars].rstrip() or "x"
figures = {"field": opt.field, "chars": len(TEXT), "delayMs": opt.delay, "loops": opt.loops, "runs": []}


def window():
    shown = frames()
    return shown.get(TITLE) or shown.get(TITLE + EDITED)


def in_window(what, lookup, timeout=30.0):
    return wait_for(what, lambda: lookup(window()), timeout)


def notes_field():
    return in_window("the notes field", lambda w: find(w, "entry", name="Cue notes"))


def table_notes():
    return in_window("the table's notes field", lambda w: find(w, "entry", name="Notes"))


def open_field():
    """The notes field to type into, with the focus and empty."""
    if opt.field == "table":
        notes = table_notes()
        click(notes, TITLE)
        wait_for("the notes field to take the focus", lambda: notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=30)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        wait_for("the notes field to be empty", lambda: text_of(notes) == "", timeout=30)
        return notes
    # An added cue opens for editing with the focus in its notes.
    click(in_window("the add button", lambda w: find(w, "push button", name="Add Lighting Cue")), TITLE)
    notes = notes_field()
    wait_for("the notes field to take the focus", lambda: notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=30)
    return notes


def program_processes():
    """The program's process and its WebKit processes (children of it), by pid: name."""
    def children(pid):
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                return [int(c) for c in f.read().split()]
        except OSError:
            return []
    found = {}
    for app in children(os.getpid()):
        for pid in [app] + children(app):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    found[pid] = f.read().strip()
            except OSError:
                pass
    return found


def cpu_ms(pid):
    """The processor time `pid` has used so far (all its threads), in ms."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def cpu_by_process():
    """Processor time so far of the program's own process and of its web process, in ms."""
    used = {"ui": 0.0, "web": 0.0}
    for pid, name in program_processes().items():
        if name.startswith("WebKitWebProces"):
            used["web"] += cpu_ms(pid)
        elif not name.startswith("WebKit"):
            used["ui"] += cpu_ms(pid)
    return used


def one_run(index):
    notes = open_field()
    time.sleep(opt.settle)
    cpu_before = cpu_by_process()
    profiler = None
    if opt.profile:
        web = [str(pid) for pid, name in program_processes().items() if name.startswith("WebKitWebProces")]
        profiler = subprocess.Popen(["perf", "record", "-q", "-F", "1999", "-g", "-p", ",".join(web),
                                     "-o", f"{opt.profile}-{index}.data"], stdout=subprocess.DEVNULL)
        time.sleep(0.5)
    started = time.monotonic()
    typist = subprocess.Popen(["xdotool", "type", "--delay", str(opt.delay), TEXT])
    if opt.screenshot:
        time.sleep(len(TEXT) * opt.delay / 2000)
        screenshot(f"{opt.screenshot}-{index}-typing.png")
    if typist.wait() != 0:
        raise subprocess.CalledProcessError(typist.returncode, "xdotool type")
    last_key = time.monotonic()
    shown_at = None
    while time.monotonic() - last_key < opt.limit:
        try:
            if text_of(notes) == TEXT:
                shown_at = time.monotonic()
                break
        except Exception:  # the tree changes while the page renders
            notes = table_notes() if opt.field == "table" else notes_field()
        time.sleep(0.01)
    time.sleep(0.3)  # what the last keys left to draw
    if opt.screenshot:
        screenshot(f"{opt.screenshot}-{index}-shown.png")
    cpu_after = cpu_by_process()
    if profiler:
        profiler.send_signal(2)
        profiler.wait(30)
    figures["runs"].append({
        "typingMs": round((last_key - started) * 1000),
        "shownAfterLastKeyMs": None if shown_at is None else round((shown_at - last_key) * 1000),
        # Processor time per key, the web process's and the program's own (its window).
        "cpuMsPerKey": {k: round((cpu_after[k] - cpu_before[k]) / len(TEXT), 1) for k in cpu_after},
    })
    # Enter closes the editor (the next run adds a cue of its own) or leaves the table's field.
    subprocess.run(["xdotool", "key", "Return"], check=True)
    if opt.field == "table":
        wait_for("the field to lose the focus", lambda: not notes.getState().contains(pyatspi.STATE_FOCUSED), timeout=30)
    else:
        wait_for("the editor to close", lambda: not find(window(), "entry", name="Cue notes"), timeout=30)


def drive():
    wait_for("the script with its cues", lambda: "house to half" in page_text(window()) or None, timeout=120)
    raise_window(TITLE)
    if opt.field == "table":
        click(in_window("the view switch", lambda w: find(w, "push button", name="Switch to Table View")), TITLE)
    for index in range(opt.runs):
        one_run(index)


def main():
    root = tempfile.mkdtemp(prefix="wrenfold-typing-bench-")
    show = f"{root}/{TITLE}"
    with open(opt.show) as f:
        data = json.load(f)
    user = data["showFile"]["userSettingsByUsername"][data["showFile"]["defaultUsername"]]
    user["viewSettings"]["showViewMode"] = "editMode"
    with open(opt.pdf, "rb") as f:
        data["pdf"] = base64.b64encode(f.read()).decode()
    with open(show, "w") as f:
        json.dump(data, f)
    env = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_STATE_HOME=f"{root}/state")
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(opt.loops)]
    failures = []
    try:
        run_program([opt.wrenfold, show], env, drive, lambda ok, what: ok or failures.append(what))
    finally:
        for loop in loops:
            loop.kill()
            loop.wait(10)
        shutil.rmtree(root, ignore_errors=True)
    lags = [r["shownAfterLastKeyMs"] for r in figures["runs"]]
    figures["shownAfterLastKeyMedianMs"] = sorted(lags)[len(lags) // 2] if lags and None not in lags else None
    figures["shownAfterLastKeyMaxMs"] = max(lags) if lags and None not in lags else None
    print(json.dumps(figures, indent=1))
    for what in failures:
        print(f"FAILED: {what}", file=sys.stderr)
    return 0 if lags and len(lags) == opt.runs and None not in lags and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
