#!/usr/bin/python3
"""Writes a play script laid out as stage managers receive them, and rewrites of it.

make_play_pdf.py OUT [--style play|held-out] [--rewrite NAME] [--lines-file F]

The play: scenes of speeches (a character name, then the speech wrapped to the text width) and
stage directions ("Enter JACK.", wrapped and indented), with a running header and a page
number on every page. --style held-out lays the same play out differently (another font and
size, names on the left, a different width, header and margins), for checks that must not fit
one layout only. --rewrite makes the kind of new version a script goes through:

  insert-early    two new speeches on page 1, the rest flowing on
  delete-early    four lines of speeches removed on pages 1 and 2, one stage direction changed
  rewrap          one speech on page 3 gets words added, so it wraps differently
  page-break      the text height of every page grows by three lines, so every break moves
  scene-cut       a whole scene (scene 3) is cut

--lines-file writes one line of text per drawn line: "page<TAB>text".
"""
import argparse
import random

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

NAMES = ["JACK", "JILL", "MOTHER", "THE COW", "GIANT", "HARP"]
VOCABULARY = ("beans cow market morning stalk clouds castle gold harp giant hungry climb ladder door "
              "window field bread milk silver coin promise never always tomorrow quiet loud sing "
              "run fall home road river stone bright dark rain wind ask tell give take").split()


def speech_text(rng):
    return " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(6, 40))).capitalize() + "."


def make_play(seed=7):
    """Scenes of ("speech", name, text) and ("direction", text) items."""
    rng = random.Random(seed)
    scenes = []
    for s in range(6):
        items = [("direction", f"Enter {NAMES[s % len(NAMES)]} and {NAMES[(s + 1) % len(NAMES)]}.")]
        for k in range(14):
            if k % 5 == 4:
                items.append(("direction", f"{rng.choice(NAMES).capitalize()} crosses to the {rng.choice(['door', 'window', 'ladder'])}, "
                                           f"{' '.join(rng.choice(VOCABULARY) for _ in range(rng.randint(2, 12)))}."))
            items.append(("speech", rng.choice(NAMES), speech_text(rng)))
        items.append(("direction", f"Exit {NAMES[(s + 2) % len(NAMES)]}."))
        scenes.append((f"SCENE {s + 1}", items))
    return scenes


def rewrite(scenes, name):
    scenes = [(title, list(items)) for title, items in scenes]
    rng = random.Random(99)
    if name == "insert-early":
        scenes[0][1][2:2] = [("speech", "JILL", speech_text(rng)), ("speech", "JACK", speech_text(rng))]
    elif name == "delete-early":
        del scenes[0][1][3]
        del scenes[0][1][5]
        kind, text = scenes[0][1][0]
        scenes[0][1][0] = (kind, text.replace("Enter", "Enter slowly,"))
    elif name == "rewrap":
        kind, who, text = scenes[1][1][3]
        scenes[1][1][3] = (kind, who, "Listen, " + text[0].lower() + text[1:-1] + " and more and more.")
    elif name == "scene-cut":
        del scenes[2]
    elif name not in (None, "page-break"):
        raise SystemExit(f"unknown rewrite {name}")
    return scenes


def wrap(text, font, size, width):
    lines, current = [], ""
    for word in text.split():
        candidate = f"{current} {word}" if current else word
        if current and stringWidth(candidate, font, size) > width:
            lines.append(current)
            current = word
        else:
            current = candidate
    if current:
        lines.append(current)
    return lines


STYLES = {
    # font, italic font, size, leading, left, text width, top, bottom, names centred
    "play": dict(font="Helvetica", italic="Helvetica-Oblique", size=11, leading=14, left=90, width=360,
                 top=720, bottom=80, centred=True, header="JACK AND THE BEANSTALK"),
    "held-out": dict(font="Times-Roman", italic="Times-Italic", size=12, leading=16, left=130, width=330,
                     top=700, bottom=100, centred=False, header="Beanstalk - rehearsal draft"),
}


def layout(scenes, style, extra_lines=0):
    """The drawn lines: (x, font, text) per line, in pages."""
    s = STYLES[style]
    rows = []  # (x, font, text) or None for a blank line
    for title, items in scenes:
        rows += [None, (s["left"], s["font"], title), None]
        for item in items:
            if item[0] == "direction":
                for line in wrap(item[1], s["italic"], s["size"], s["width"] - 60):
                    rows.append((s["left"] + 60, s["italic"], line))
            else:
                _, who, text = item
                x = s["left"] + (s["width"] - stringWidth(who, s["font"], s["size"])) / 2 if s["centred"] else s["left"]
                rows.append((x, s["font"], who))
                indent = 0 if s["centred"] else 30
                for line in wrap(text, s["font"], s["size"], s["width"] - indent):
                    rows.append((s["left"] + indent, s["font"], line))
            rows.append(None)
    per_page = int((s["top"] - s["bottom"]) / s["leading"]) + extra_lines
    pages = []
    for start in range(0, len(rows), per_page):
        pages.append(rows[start:start + per_page])
    return pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--style", default="play", choices=sorted(STYLES))
    parser.add_argument("--rewrite", default=None)
    parser.add_argument("--lines-file")
    args = parser.parse_args()
    s = STYLES[args.style]
    scenes = rewrite(make_play(), args.rewrite)
    pages = layout(scenes, args.style, 3 if args.rewrite == "page-break" else 0)
    pdf = canvas.Canvas(args.out, pagesize=letter, invariant=1)
    drawn = []
    for number, rows in enumerate(pages, start=1):
        pdf.setFont(s["font"], 9)
        pdf.drawRightString(s["left"] + s["width"] + 40, s["top"] + 36, s["header"])
        pdf.drawCentredString(306, s["bottom"] - 40, str(number))
        for i, row in enumerate(rows):
            if row is None:
                continue
            x, font, text = row
            pdf.setFont(font, s["size"])
            pdf.drawString(x, s["top"] - s["leading"] * i, text)
            drawn.append(f"{number}\t{text}")
        pdf.showPage()
    pdf.save()
    if args.lines_file:
        with open(args.lines_file, "w") as f:
            f.write("\n".join(drawn) + "\n")


if __name__ == "__main__":
    main()
