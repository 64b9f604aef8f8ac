#!/usr/bin/python3
"""The PDF import dialog's commands in the real program (`wrenfold --headless`) on PDFs made by
real tools (img2pdf from ImageMagick JPEGs, ReportLab scripts): import jobs, the scanned-script
check and its optimisation with their progress events, the text scan and its cancellation, both
cue migrations, a new document from an import, and jobs expiring with their window."""
import base64, json, os, re, shutil, subprocess, sys, tempfile, time
import xml.etree.ElementTree as ET

import headless_app
from headless_app import App, check, finish

headless_app.BINARY, MAKE_SCRIPT = sys.argv[1], sys.argv[2]
WELCOME = "Welcome"


def run(*argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kw).stdout


def script_pdf(path, pages, *options):
    words = path + ".words"
    run("/usr/bin/python3", MAKE_SCRIPT, path, str(pages), "--words-file", words, *options)
    with open(words) as f:
        return int(f.read())


def read_bytes(path):
    with open(path, "rb") as f:
        return list(f.read())


def progress_events(app, name):
    return app.seen(lambda r: r["kind"] == "event" and r["event"] == name)


def document_model(path):
    """The words of a script PDF as poppler's pdftotext lays them out, in the show's y-up page space.
    The scripts draw line i of a page on the baseline 720 - 20 i."""
    html = run("pdftotext", "-bbox-layout", path, "-")
    body = html[html.index("<doc>"):html.index("</doc>") + 6]
    pages = []
    for number, page in enumerate(ET.fromstring(body).iter("page"), start=1):
        height = float(page.get("height"))
        lines = []
        for line in page.iter("line"):
            words = [{"text": w.text, "page": number, "x": float(w.get("xMin")), "y": height - float(w.get("yMax")),
                      "x2": float(w.get("xMax")), "y2": height - float(w.get("yMin")), "baselineY": 0.0}
                     for w in line.iter("word")]
            baseline = 720 - 20 * round((float(line.get("yMax")) - 74.277) / 20)
            for w in words:
                w["baselineY"] = float(baseline)
            lines.append({"page": number, "words": words})
        pages.append({"lines": lines})
    return {"pages": pages}


def same_numbers(a, b, where="report"):
    """Equal structure and key order; numbers within 0.05 (two extractors of one engine)."""
    if isinstance(a, dict):
        return isinstance(b, dict) and list(a) == list(b) and all(same_numbers(a[k], b[k], f"{where}.{k}") for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(same_numbers(x, y, where) for x, y in zip(a, b))
    if isinstance(a, float) or isinstance(b, float):
        return isinstance(b, (int, float)) and abs(a - b) < 0.05
    return a == b


root = tempfile.mkdtemp(prefix="wf-pdf-")
try:
    run("convert", "-size", "4000x3000", "gradient:white-navy", "-seed", "3", "-attenuate", "2", "+noise", "Uniform",
        "-quality", "92", f"{root}/rgb.jpg")
    run("convert", "-size", "4000x4000", "gradient:white-black", "-colorspace", "Gray", "-quality", "92",
        f"{root}/grey.jpg")
    scan = f"{root}/scan.pdf"
    run("img2pdf", "-o", scan, f"{root}/rgb.jpg", f"{root}/grey.jpg")
    old, new, images, long = (f"{root}/{n}.pdf" for n in ("old", "new", "images", "long"))
    words = script_pdf(old, 10)
    script_pdf(new, 10, "--insert-after", "5")
    script_pdf(images, 10, "--image-only")
    script_pdf(long, 300)

    app = App(f"{root}/r1")

    def pick(path):
        app.answer([path])
        return app.call(WELCOME, "pick_pdf_import_file")

    # Import jobs: only chosen paths load; a pick names its job.
    r = app.call(WELCOME, "load_pdf_import_file", {"path": scan})
    check(r.get("error") == "This file was not chosen in a file dialog or the recent files: " + scan, r)
    app.answer(None)
    check(app.call(WELCOME, "pick_pdf_import_file").get("value", "x") is None, "a cancelled pick resolves null")
    picked = pick(scan)["value"]
    check(list(picked) == ["jobId", "fileName", "filePath"] and picked["jobId"] == "pdf-import-0" and
          picked["fileName"] == "scan.pdf" and picked["filePath"] == scan, picked)
    scan_job = picked["jobId"]
    dialog = app.dialogs()[-1]
    check(dialog.get("title") == "Pick a PDF or WFX file for your show's script", dialog)
    check(dialog.get("parent") == WELCOME, f"the pick dialog belongs to the calling window: {dialog}")

    # The scanned script is detected and optimised, with the progress events in order.
    notice = app.call(WELCOME, "check_pdf_optimization", {"importJobId": scan_job, "jobId": "check-1"})["value"]
    check(notice and notice.startswith("Wrenfold has detected that this PDF contains many large images"), notice)
    before = len(progress_events(app, "PdfOptimizationProgress"))
    check(app.call(WELCOME, "optimize_pdf_for_import", {"importJobId": scan_job, "fileName": "scan.pdf"},
                   )["value"] is None, "optimisation resolves null")
    events = progress_events(app, "PdfOptimizationProgress")[before:]
    steps = [(e["payload"]["phase"], e["payload"]["completedImages"], e["payload"]["totalImages"]) for e in events]
    check(steps[:2] == [("Scanning", 0, 0), ("Optimizing", 0, 2)] and sorted(steps[2:4]) ==
          [("Optimizing", 1, 2), ("Optimizing", 2, 2)] and steps[4:] == [("Finished", 0, 0)], steps)
    check(all(e["target"] == WELCOME for e in events), "progress goes to the calling window")
    check(list(events[0]["payload"]) == ["jobId", "fileName", "phase", "completedImages", "totalImages", "source"] and
          events[0]["payload"]["source"] == "pdf_import_modal" and events[0]["payload"]["jobId"] == "pdf-optimization-0",
          events[0]["payload"])
    optimised = bytes(app.call(WELCOME, "get_pdf_import_bytes", {"importJobId": scan_job})["value"])
    check(len(optimised) < os.path.getsize(scan) / 2, (len(optimised), os.path.getsize(scan)))
    with open(f"{root}/optimised.pdf", "wb") as f:
        f.write(optimised)
    check(subprocess.run(["qpdf", "--check", f"{root}/optimised.pdf"], capture_output=True).returncode == 0, "qpdf --check")
    listed = run("pdfimages", "-list", f"{root}/optimised.pdf")
    check(re.search(r"image\s+1600\s+1200\s+rgb", listed) and re.search(r"image\s+1600\s+1600\s+gray", listed), listed)
    r = app.call(WELCOME, "cancel_pdf_optimization_command", {"jobId": "pdf-optimization-0"})
    check(r.get("error") == "PDF optimization is no longer running", r)
    r = app.call(WELCOME, "optimize_pdf_for_import", {"importJobId": "pdf-import-99", "fileName": "x.pdf"})
    check(r.get("error") == "PDF import job not found: pdf-import-99", r)

    # A text script: not a scanned one, left byte for byte.
    old_job = pick(old)["value"]["jobId"]
    check(app.call(WELCOME, "check_pdf_optimization", {"importJobId": old_job})["value"] is None, "text PDF: no notice")
    before = len(progress_events(app, "PdfOptimizationProgress"))
    app.call(WELCOME, "optimize_pdf_for_import", {"importJobId": old_job, "fileName": "old.pdf"})
    steps = [e["payload"]["phase"] for e in progress_events(app, "PdfOptimizationProgress")[before:]]
    check(steps == ["Scanning", "Finished"], steps)
    check(app.call(WELCOME, "get_pdf_import_bytes", {"importJobId": old_job})["value"] == read_bytes(old),
          "a PDF without large images stays byte-identical")
    encoded = app.call(WELCOME, "get_pdf_import_bytes", {"importJobId": old_job, "encoding": "base64"})["value"]
    check(base64.b64decode(encoded, validate=True) == bytes(read_bytes(old)), "the job's bytes as one base64 text")
    r = app.call(WELCOME, "get_pdf_import_bytes", {"importJobId": old_job, "encoding": "weird"})
    check(r.get("value") == read_bytes(old), f"an unknown encoding changes nothing: {r}")

    # The text scan: words counted as drawn; an image-only script reports itself scanned.
    info = app.call(WELCOME, "scan_pdf_text_content", {"importJobId": old_job})["value"]
    check(info == {"pageCount": 10, "pagesWithText": 10, "totalWords": words, "isScanned": False}, info)
    check(list(info) == ["pageCount", "pagesWithText", "totalWords", "isScanned"], list(info))
    for pdf_data in (read_bytes(images), base64.b64encode(bytes(read_bytes(images))).decode()):
        info = app.call(WELCOME, "scan_pdf_text_content", {"pdfData": pdf_data})["value"]
        check(info == {"pageCount": 10, "pagesWithText": 0, "totalWords": 0, "isScanned": True}, info)
    r = app.call(WELCOME, "scan_pdf_text_content", {"pdfData": "not base64!"})
    check("invalid base64 PDF data" in r.get("error", ""), r)
    r = app.call(WELCOME, "scan_pdf_text_content", {})
    check(r.get("error") == "Missing PDF data", r)
    # Cancelling a 300-page scan resolves null (cancels are repeated until the run has registered).
    long_job = pick(long)["value"]["jobId"]
    scan_id = app.call(WELCOME, "scan_pdf_text_content", {"importJobId": long_job, "jobId": "scan-300"}, wait=False)
    result = None
    for _ in range(500):
        app.call(WELCOME, "cancel_pdf_inspection_command", {"jobId": "scan-300"})
        done = [x for x in app.lines if x["kind"] == "result" and x["id"] == scan_id]
        if done:
            result = done[0]
            break
    check(result is not None and result["ok"] and result["value"] is None, result)

    # Migration: one page inserted after page 5; cues on later pages move to the next page.
    cues = [{"id": "c1", "cueNumber": "1", "cuePosition": {"x": 100.0, "y": 700.0, "page": 2}},
            {"id": "c2", "cueNumber": "2", "cuePosition": {"x": 150.0, "y": 500.5, "page": 8}},
            {"id": "c3", "cueNumber": "3", "cuePosition": {"x": 80.0, "y": 140.0, "page": 10}}]
    new_job = pick(new)["value"]["jobId"]
    before = len(progress_events(app, "PdfMigrationProgress"))
    text = app.call(WELCOME, "migrate_cue_positions_from_pdfs",
                    {"oldPdfData": read_bytes(old), "newPdfJobId": new_job, "cuesJson": json.dumps(cues),
                     "jobId": "mig-1"})["value"]
    report = json.loads(text)
    check(list(report) == ["cues", "totalCues", "successfullyMapped", "nulledCueNumbers"], list(report))
    check(list(report["cues"][0]) == ["id", "cueNumber", "cuePosition", "pagePosition", "pagePosition2", "fullyMigrated"],
          report["cues"][0])
    moved = {c["id"]: c["cuePosition"] for c in report["cues"]}
    check(moved["c1"]["page"] == 2 and moved["c2"]["page"] == 9 and moved["c3"]["page"] == 11, moved)
    for cue in cues:
        got = moved[cue["id"]]
        check(got["x"] == cue["cuePosition"]["x"] and abs(got["y"] - cue["cuePosition"]["y"]) <= 0.5, (cue, got))
    check(report["totalCues"] == 3 and report["successfullyMapped"] == 3, report)
    progress = [e for e in progress_events(app, "PdfMigrationProgress")[before:]]
    # The last cue's report already reaches 1000 thousandths, so "done" repeats it and is not sent.
    check(progress and progress[0]["payload"] == {"stage": "extracting", "progress": 0} and
          progress[-1]["payload"] == {"stage": "matching", "progress": 1}, progress[:1] + progress[-1:])
    values = [e["payload"]["progress"] for e in progress]
    check(values == sorted(values) and all(e["target"] == WELCOME for e in progress), "progress rises, to the caller")
    # The synchronous command on the same words gives the same report.
    sync = app.call(WELCOME, "migrate_cue_positions", {"oldDocJson": json.dumps(document_model(old)),
                                                       "newDocJson": json.dumps(document_model(new)),
                                                       "cuesJson": json.dumps(cues)})
    check(sync.get("ok") and same_numbers(report, json.loads(sync["value"])), (report, sync))
    r = app.call(WELCOME, "migrate_cue_positions", {"oldDocJson": "{", "newDocJson": "{}", "cuesJson": "[]"})
    check(r.get("error", "").startswith("Failed to parse original document model: "), r)
    # Identical scripts migrate every cue fully; the page sends them as base64 texts.
    old_text = base64.b64encode(bytes(read_bytes(old))).decode()
    same = json.loads(app.call(WELCOME, "migrate_cue_positions_from_pdfs",
                               {"oldPdfData": old_text, "newPdfData": old_text,
                                "cuesJson": json.dumps(cues)})["value"])
    check(all(c["fullyMigrated"] for c in same["cues"]) and
          [c["cuePosition"] for c in same["cues"]] == [c["cuePosition"] for c in cues], same)
    r = app.call(WELCOME, "migrate_cue_positions_from_pdfs", {"oldPdfData": read_bytes(old), "cuesJson": "[]"})
    check(r.get("error") == "Missing replacement PDF data", r)

    # The import becomes a document; the job is consumed; the welcome window closes and its other
    # jobs expire with it.
    check(app.call(WELCOME, "new_document_from_pdf", {"importJobId": old_job, "pdfPath": old})["value"] is None,
          "new document from the import")
    check(app.seen(lambda x: x["kind"] == "window" and x["op"] == "create" and x["label"] == "Document:1-Pdf"),
          "its window opened")
    check(app.seen(lambda x: x["kind"] == "window" and x["op"] == "destroy" and x["label"] == WELCOME),
          "the asking window closed")
    pdf = app.call("Document:1-Pdf", "get_document_pdf")["value"]
    check(pdf["pdfData"] == read_bytes(old), "the document holds the imported PDF")
    encoded = app.call("Document:1-Pdf", "get_document_pdf", {"encoding": "base64"})["value"]
    check(base64.b64decode(encoded["pdfData"], validate=True) == bytes(read_bytes(old)) and encoded["fileName"] == pdf["fileName"],
          "the same PDF as one base64 text")
    r = app.call("Document:1-Pdf", "get_document_pdf", {"encoding": "hex"})
    check(r.get("value") == pdf, f"an unknown encoding changes nothing: {r}")
    titles = app.seen(lambda x: x["kind"] == "window" and x["op"] == "title" and x["label"] == "Document:1-Pdf")
    check(titles and titles[-1]["title"] == "old - unsaved", titles[-1:])
    r = app.call("Document:1-Pdf", "new_document_from_pdf", {"importJobId": old_job})
    check(r.get("error") == f"PDF import job not found: {old_job}", r)
    for job in (scan_job, new_job, long_job):
        r = app.call("Document:1-Pdf", "get_pdf_import_bytes", {"importJobId": job})
        check(r.get("error") == "PDF import job not found or already consumed", (job, r))
    check(app.call("Document:1-Pdf", "get_server_status")["value"] is False, "a new document's OSC server is off")

    # Files that are not readable PDFs, chosen as the open show's new script while it has unsaved
    # edits: each is refused with its reason before any job exists; the show keeps its script and
    # its edits, and no window closes.
    app.call("Document:1-Pdf", "mark_document_edited_command")
    with open(f"{root}/notes.pdf", "w") as f:
        f.write("Act one. Enter Jack.\n")
    open(f"{root}/empty.pdf", "wb").close()
    with open(f"{root}/cut.pdf", "wb") as f:
        f.write(bytes(read_bytes(old))[: os.path.getsize(old) // 2])
    for name, reason in (("notes.pdf", "the file is not a PDF"), ("empty.pdf", "the file is empty"),
                         ("cut.pdf", "the file is cut short")):
        app.answer([f"{root}/{name}"])
        r = app.call("Document:1-Pdf", "pick_pdf_import_file")
        check(r.get("error") == f"Cannot use {name} as a script: {reason}.", r)
    check(not app.seen(lambda x: x["kind"] == "window" and x["op"] == "destroy" and x["label"] == "Document:1-Pdf"),
          "the show's window stays open")
    check(app.call("Document:1-Pdf", "get_document_pdf")["value"]["pdfData"] == read_bytes(old), "the show keeps its script")
    r = app.call("Document:1-Pdf", "get_pdf_import_bytes", {"importJobId": "pdf-import-4"})
    check(r.get("error") == "PDF import job not found or already consumed", ("the job a refused file would have had", r))

    # An export is saved where the save dialog says, with the ".pdf" extension; the dialog
    # belongs to the window that asked.
    app.answer(f"{root}/exported")
    check(app.call("Document:1-Pdf", "save_pdf_file", {"data": [37, 80, 68, 70]})["value"] is None, "the export starts")
    app.wait_for(lambda x: x["kind"] == "event" and x["event"] == "SuccessMessage" and x["payload"] == "Export Success!")
    check(read_bytes(f"{root}/exported.pdf") == [37, 80, 68, 70], "the export is written")
    saved = [d for d in app.dialogs() if d.get("dialog") == "save"]
    check(saved and saved[-1].get("parent") == "Document:1-Pdf", f"the save dialog belongs to the document: {saved}")

    # The page cannot show the script of this show with unsaved edits: the window stays and offers a
    # new script ("Import New Script" opens the import dialog); "Close Window" is an ordinary close,
    # which asks about the unsaved changes (here it is cancelled, so the window stays).
    def corrupted(answer):
        before = len(app.dialogs("PDF Open Error"))
        app.answer(answer)
        if not answer:
            app.answer(False)  # the close question: Cancel
        app.call("Document:1-Pdf", "corrupted_pdf_message")
        for _ in range(100):
            if len(app.dialogs("PDF Open Error")) > before:
                break
        return app.dialogs("PDF Open Error")[-1]
    box = corrupted(True)
    check(box.get("message", "").startswith("The show's script PDF is corrupted and cannot be shown. Its cues and your "
                                            "unsaved changes are kept"), box)
    check(app.seen(lambda x: x["kind"] == "event" and x["event"] == "OpenPdfImport" and x.get("target") == "Document:1-Pdf"),
          "Import New Script opens the import dialog in the show's window")
    corrupted(False)
    for _ in range(100):
        if app.dialogs("Close File"):
            break
    check(app.dialogs("Close File"), "closing the window asks about the unsaved changes")
    check(not app.seen(lambda x: x["kind"] == "window" and x["op"] == "destroy" and x["label"] == "Document:1-Pdf"),
          "the show's window stays open")
    app.answer(True)
    app.exit()
finally:
    shutil.rmtree(root, ignore_errors=True)

finish()
