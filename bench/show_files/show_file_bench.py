#!/usr/bin/env python3
"""Opening and saving a big show, against the floors the machine allows, in one run.

Makes (in a temporary folder, nothing committed) a PDF of about --pdf-mb MB (one page with an
uncompressed grey image of random pixels), a current show file of --cues cues holding it, and a
show document of --repair-cues cues; then times each run (median of --runs) with its peak memory:

  cat                      the file read once, nothing kept
  floor                    plain C: the file read into one buffer, the PDF's base64 decoded
  wftool read              read, migrate, repair, decode the PDF, print the show
  wftool upgrade           the same, then the current layout written to a new file
  wftool repair            the reference repair of a document of --repair-cues cues (stdin)

The targets: `read` within 1.5x of the floor's time and under 2.5x the file size in peak memory,
`upgrade` within 2x of the floor, the repair run under 0.5 s. --check makes a missed target fail
the run (use it at full size only: on a small show the process start dominates).
"""
import argparse
import base64
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

TEMPLATE_SHOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "show", "tests",
                             "data", "full_show.json")


def make_pdf(path, megabytes):
    side = max(16, int((megabytes * 1_000_000) ** 0.5))
    pixels = random.Random(7).randbytes(side * side)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R >> >> "
        b"/Contents 4 0 R >>",
    ]
    content = b"q 612 0 0 792 0 0 cm /Im Do Q"
    streams = {4: (b"<< /Length %d >>" % len(content), content),
               5: (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                   b"/BitsPerComponent 8 /Length %d >>" % (side, side, len(pixels)), pixels)}
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number in range(1, 6):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number
        if number in streams:
            head, body = streams[number]
            out += head + b"\nstream\n" + body + b"\nendstream"
        else:
            out += objects[number - 1]
        out += b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 6\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    with open(path, "wb") as f:
        f.write(out)
    return bytes(out)


def make_show(cues):
    with open(TEMPLATE_SHOW, encoding="utf-8") as f:
        show = json.load(f)
    template = show["cues"][0]
    made = []
    for n in range(cues):
        cue = json.loads(json.dumps(template))
        cue["id"] = str(uuid.UUID(int=random.getrandbits(128), version=4))
        cue["cueNumber"] = str(n + 1)
        cue["cuePosition"] = {"x": 10.0, "y": float(n % 700), "page": n // 700 + 1}
        cue.pop("cueDestination", None)
        made.append(cue)
    show["cues"] = made
    return show


def run(argv, work, stdin=None):
    """Seconds, peak resident memory (MB) and CPU seconds of one run; memory and CPU time as GNU
    time measures them (a child started by this process would count this process's memory,
    which holds the show). On a loaded machine the CPU time is the steadier figure."""
    report = os.path.join(work, "time.txt")
    errors = os.path.join(work, "stderr.txt")
    with open(stdin or os.devnull, "rb") as source, open(errors, "wb") as sink:
        start = time.monotonic()
        status = subprocess.call(["/usr/bin/time", "-o", report, "-f", "%M %U %S"] + argv, stdin=source,
                                 stdout=subprocess.DEVNULL, stderr=sink)
        elapsed = time.monotonic() - start
    if status != 0:
        with open(errors, encoding="utf-8", errors="replace") as f:
            sys.exit(f"{' '.join(argv)} failed ({status}): {f.read()}")
    with open(report, encoding="utf-8") as f:
        kilobytes, user, system = f.read().split()[-3:]
    return elapsed, int(kilobytes) / 1024, float(user) + float(system)


def measure(argv, runs, work, **kw):
    """Median wall time, largest peak memory and median CPU time (user + system) of the runs."""
    samples = [run(argv, work, **kw) for _ in range(runs)]
    return (statistics.median(s[0] for s in samples), max(s[1] for s in samples),
            statistics.median(s[2] for s in samples))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wftool", required=True)
    parser.add_argument("--floor", required=True, help="the show_file_floor program")
    parser.add_argument("--pdf-mb", type=float, default=50)
    parser.add_argument("--cues", type=int, default=2000)
    parser.add_argument("--repair-cues", type=int, default=16000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--check", action="store_true", help="fail when a target is missed")
    args = parser.parse_args()
    random.seed(11)

    with tempfile.TemporaryDirectory(prefix="wf-show-bench-") as work:
        pdf = make_pdf(os.path.join(work, "script.pdf"), args.pdf_mb)
        show_path = os.path.join(work, "big.wfx")
        with open(show_path, "w", encoding="utf-8") as f:
            json.dump({"showFile": make_show(args.cues), "pdf": base64.b64encode(pdf).decode("ascii"),
                       "appVersion": "0.13.0", "schemaVersion": "V0_13_0"}, f, separators=(",", ":"))
        repair_path = os.path.join(work, "repair.json")
        with open(repair_path, "w", encoding="utf-8") as f:
            json.dump(make_show(args.repair_cues), f, separators=(",", ":"))
        file_mb = os.path.getsize(show_path) / 1e6

        rows = [
            ("cat", measure(["cat", show_path], args.runs, work)),
            ("floor: read + base64 decode", measure([args.floor, show_path], args.runs, work)),
            ("wftool read", measure([args.wftool, "read", show_path], args.runs, work)),
            ("wftool upgrade",
             measure([args.wftool, "upgrade", show_path, os.path.join(work, "out.wfx")], args.runs, work)),
            (f"wftool repair ({args.repair_cues} cues)",
             measure([args.wftool, "repair"], args.runs, work, stdin=repair_path)),
        ]
        results = dict(rows)

    floor_time = results["floor: read + base64 decode"][0]
    print(f"show of {args.cues} cues with a {len(pdf) / 1e6:.1f} MB PDF: a {file_mb:.1f} MB file; "
          f"median of {args.runs}")
    print(f"{'run':<34} {'time':>9} {'x floor':>8} {'cpu':>9} {'peak MB':>9} {'x file':>7}")
    for name, (seconds, peak, cpu) in rows:
        print(f"{name:<34} {seconds:>8.3f}s {seconds / floor_time:>8.2f} {cpu:>8.3f}s {peak:>9.1f} "
              f"{peak / file_mb:>7.2f}")

    read_time, read_peak, _ = results["wftool read"]
    upgrade_time = results["wftool upgrade"][0]
    repair_time = results[f"wftool repair ({args.repair_cues} cues)"][0]
    targets = [
        ("read within 1.5x of the floor", read_time <= 1.5 * floor_time),
        ("read peak memory under 2.5x the file", read_peak < 2.5 * file_mb),
        ("upgrade within 2x of the floor", upgrade_time <= 2 * floor_time),
        ("repair run under 0.5 s", repair_time < 0.5),
    ]
    for name, met in targets:
        print(f"target {name}: {'met' if met else 'MISSED'}")
    if args.check and not all(met for _, met in targets):
        sys.exit(1)


if __name__ == "__main__":
    main()
