#!/usr/bin/env python3
"""Opening a big show in the application, against the floor the machine allows, in one run.

Makes (in a temporary folder) the show of the show-file benchmark: a PDF of about --pdf-mb MB
and a current show file of --cues cues holding it. Then, --runs times each:

  floor                    plain C: the file read into one buffer, the PDF's base64 decoded
  open                     `wrenfold --headless`: from the open command to its result, when the
                           show file was read, migrated and repaired, both shared documents were
                           built and the document window was placed from its stored geometry

Each row gives the median wall time and the median CPU time (user + system) of the work itself;
on a loaded machine the CPU time is the steadier figure. Target: open within 2x of the floor.
--check makes a missed target fail the run (use it at full size only).
"""
import argparse
import base64
import importlib.util
import json
import os
import queue
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("show_file_bench", os.path.join(HERE, "..", "show_files", "show_file_bench.py"))
show_file_bench = importlib.util.module_from_spec(spec)
spec.loader.exec_module(show_file_bench)

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process so far, and of its waited-for children."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(v) for v in fields[11:15]) / TICKS


def time_floor(floor, path):
    start = time.monotonic()
    before = os.times()
    subprocess.run([floor, path], check=True, stdout=subprocess.DEVNULL)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return time.monotonic() - start, cpu


def time_open(binary, path, work):
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    p = subprocess.Popen([binary, "--headless"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(json.loads(line)) for line in p.stdout], daemon=True).start()

    seen = []

    def wait_for(pred, timeout=120):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                line = lines.get(timeout=0.05)
            except queue.Empty:
                continue
            seen.append(line)
            if pred(line):
                return line
        sys.exit("wrenfold did not answer in time")

    try:
        wait_for(lambda r: r["kind"] == "ready")
        cpu_before = cpu_seconds(p.pid)
        start = time.monotonic()
        p.stdin.write(json.dumps({"window": "Welcome", "command": "new_window_with_file", "args": {"file": path},
                                  "id": 1}) + "\n")
        p.stdin.flush()
        result = wait_for(lambda r: r["kind"] == "result" and r.get("id") == 1)
        elapsed = time.monotonic() - start
        cpu = cpu_seconds(p.pid) - cpu_before
        opened = any(r["kind"] == "window" and r.get("op") == "create" and r.get("label") == "Document:1-Pdf" for r in seen)
        if "error" in result or not opened:
            sys.exit(f"the show did not open: {result}")
    finally:
        if p.poll() is None:
            p.kill()
    return elapsed, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wrenfold", required=True)
    parser.add_argument("--floor", required=True, help="the show_file_floor program")
    parser.add_argument("--pdf-mb", type=float, default=50)
    parser.add_argument("--cues", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--check", action="store_true", help="fail when the target is missed")
    args = parser.parse_args()
    random.seed(11)

    with tempfile.TemporaryDirectory(prefix="wf-open-bench-") as work:
        pdf = show_file_bench.make_pdf(os.path.join(work, "script.pdf"), args.pdf_mb)
        path = os.path.join(work, "big.wfx")
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"showFile": show_file_bench.make_show(args.cues), "pdf": base64.b64encode(pdf).decode("ascii"),
                       "appVersion": "0.13.0", "schemaVersion": "V0_13_0"}, f, separators=(",", ":"))
        file_mb = os.path.getsize(path) / 1e6
        floor = [time_floor(args.floor, path) for _ in range(args.runs)]
        opened = [time_open(args.wrenfold, path, os.path.join(work, f"run{n}")) for n in range(args.runs)]

    rows = [("floor: read + base64 decode", floor), ("open: command to document ready", opened)]
    medians = {name: (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples))
               for name, samples in rows}
    floor_wall, floor_cpu = medians[rows[0][0]]
    print(f"show of {args.cues} cues with a {len(pdf) / 1e6:.1f} MB PDF: a {file_mb:.1f} MB file; median of {args.runs}")
    print(f"{'run':<34} {'wall':>9} {'x floor':>8} {'cpu':>9} {'x floor':>8}")
    for name, _ in rows:
        wall, cpu = medians[name]
        print(f"{name:<34} {wall:>8.3f}s {wall / floor_wall:>8.2f} {cpu:>8.3f}s {cpu / max(floor_cpu, 1e-3):>8.2f}")
    open_wall, open_cpu = medians[rows[1][0]]
    met = open_cpu <= 2 * max(floor_cpu, 1e-3) or open_wall <= 2 * floor_wall
    print(f"target open within 2x of the floor: {'met' if met else 'MISSED'}")
    if args.check and not met:
        sys.exit(1)


if __name__ == "__main__":
    main()
