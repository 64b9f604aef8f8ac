#!/usr/bin/python3
"""Writes a play laid out as printed plays and acting editions have it.

make_printed_play_pdf.py OUT --layout NAME

The play is one talker's: SIR ANTHONY's long speeches between short replies, with "Enter …" and
"Exit." all through. Every layout opens with a title page and a cast list in two columns, and
lets speeches run over the page break with the speaker's name said again at the top of the next
page, so that names ("SIR ANTHONY.") and stage directions recur at page tops and bottoms:

  edition     Times; names centred with a full stop; the running header on even pages only; the
              page number at the bottom right of odd pages and the bottom centre of even ones
  typescript  Courier; names indented, "JACK (CONT'D)" atop a page a speech runs onto and
              "(MORE)" at the bottom of the page it leaves; the number at the top right of every
              page; no running header
  acting      Helvetica; names at the left margin; the header and a footer on every page but
              the first of each scene; the page number in the outer bottom corner
"""
import argparse
import random

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

from make_play_pdf import VOCABULARY, wrap

NAMES = ["SIR ANTHONY", "LYDIA", "JACK", "MRS MALAPROP", "FAG", "LUCY"]


def words(rng, low, high):
    return " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(low, high))).capitalize() + "."


def make_play(seed=11):
    """Scenes of ("speech", name, text) and ("direction", text) items."""
    rng = random.Random(seed)
    scenes = []
    for s in range(6):
        items = [("direction", f"Enter SIR ANTHONY and {NAMES[1 + s % 5]}.")]
        for k in range(12):
            items.append(("speech", "SIR ANTHONY", words(rng, 40, 110)))
            items.append(("speech", rng.choice(NAMES[1:]), words(rng, 3, 14)))
            if k % 3 == 2:
                items.append(("direction", "Exit."))
                items.append(("direction", f"Enter {rng.choice(NAMES[1:])}."))
        items.append(("direction", "Exit."))
        scenes.append((f"SCENE {s + 1}", items))
    return scenes

LAYOUTS = {
    "edition": dict(font="Times-Roman", italic="Times-Italic", size=11, leading=14, left=100, width=380, top=716,
                    bottom=72, name_suffix=".", centred=True, header=lambda page, opening: page % 2 == 0,
                    continued="", more=None, footer=None,
                    number=lambda page: (480, 40, "right") if page % 2 else (306, 40, "centre")),
    "typescript": dict(font="Courier", italic="Courier", size=11, leading=13, left=96, width=420, top=720,
                       bottom=84, name_suffix="", centred=False, name_indent=170, header=lambda page, opening: False,
                       continued=" (CONT'D)", more="(MORE)", footer=None,
                       number=lambda page: (516, 750, "right", f"{page}.")),
    "acting": dict(font="Helvetica", italic="Helvetica-Oblique", size=10, leading=13, left=84, width=440, top=708,
                   bottom=96, name_suffix="", centred=False, header=lambda page, opening: not opening,
                   continued="", more=None, footer="Acting edition - not for sale",
                   number=lambda page: (540, 48, "right") if page % 2 else (72, 48, "left")),
}

HEADER = "JACK AND THE BEANSTALK"


def rows_of(scenes, s):
    """The play as drawn rows: (x, font, text, speaker or None)."""
    rows = []
    for title, items in scenes:
        rows += [None, (s["left"], s["font"], title, None, True), None]
        for item in items:
            if item[0] == "direction":
                for line in wrap(item[1], s["italic"], s["size"], s["width"] - 80):
                    rows.append((s["left"] + 80, s["italic"], line, None, False))
            else:
                _, who, text = item
                name = who + s["name_suffix"]
                if s["centred"]:
                    x = s["left"] + (s["width"] - stringWidth(name, s["font"], s["size"])) / 2
                else:
                    x = s["left"] + s.get("name_indent", 0)
                rows.append((x, s["font"], name, None, False))
                for line in wrap(text, s["font"], s["size"], s["width"] - 20):
                    rows.append((s["left"] + 20, s["font"], line, (x, name), False))
            rows.append(None)
    return rows


def paginate(rows, s):
    """Pages of rows; a speech broken by the page goes on under its speaker's name again."""
    per_page = int((s["top"] - s["bottom"]) / s["leading"])
    pages, page = [], []
    for row in rows:
        if len(page) >= per_page - (1 if s["more"] else 0):
            if s["more"] and row is not None and row[3]:
                page.append((s["left"] + s.get("name_indent", 0), s["font"], s["more"], None, False))
            pages.append(page)
            page = []
            if row is not None and row[3]:
                x, name = row[3]
                page.append((x, s["font"], name + s["continued"], None, False))
        if row is None and not page:
            continue
        page.append(row)
    if page:
        pages.append(page)
    return pages


def draw_text(pdf, x, y, text, align):
    if align == "right":
        pdf.drawRightString(x, y, text)
    elif align == "centre":
        pdf.drawCentredString(x, y, text)
    else:
        pdf.drawString(x, y, text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--layout", required=True, choices=sorted(LAYOUTS))
    args = parser.parse_args()
    s = LAYOUTS[args.layout]
    pdf = canvas.Canvas(args.out, pagesize=letter, invariant=1)
    # The title page.
    pdf.setFont(s["font"], 24)
    pdf.drawCentredString(306, 520, HEADER)
    pdf.setFont(s["italic"], 14)
    pdf.drawCentredString(306, 480, "A Comedy in Six Scenes")
    pdf.setFont(s["font"], 12)
    pdf.drawCentredString(306, 430, "by Anon.")
    pdf.showPage()
    # The cast list: names and parts in two columns, then the players in two columns.
    rng = random.Random(3)
    pdf.setFont(s["font"], 14)
    pdf.drawCentredString(306, 700, "CHARACTERS")
    pdf.setFont(s["font"], s["size"])
    y = 660
    for name in NAMES:
        pdf.drawString(120, y, name)
        pdf.drawString(330, y, f"a {rng.choice(VOCABULARY)} {rng.choice(['farmer', 'singer', 'stranger', 'neighbour'])}")
        y -= 20
    y -= 30
    pdf.drawCentredString(306, y, "THE COMPANY")
    y -= 30
    for left, right in zip(NAMES[0::2], NAMES[1::2]):
        pdf.drawString(120, y, f"{left.title()}: Anon.")
        pdf.drawString(330, y, f"{right.title()}: Anon.")
        y -= 20
    pdf.showPage()

    for index, rows in enumerate(paginate(rows_of(make_play(), s), s)):
        number = index + 3
        opening = any(row is not None and row[4] for row in rows[:3])
        pdf.setFont(s["font"], 9)
        if s["header"](number, opening):
            pdf.drawString(s["left"], s["top"] + 34, HEADER)
        if s["footer"] and not opening:
            pdf.drawCentredString(306, s["bottom"] - 34, s["footer"])
        where = s["number"](number)
        draw_text(pdf, where[0], where[1], where[3] if len(where) > 3 else str(number), where[2])
        for i, row in enumerate(rows):
            if row is None:
                continue
            x, font, text = row[:3]
            pdf.setFont(font, s["size"])
            pdf.drawString(x, s["top"] - s["leading"] * i, text)
        pdf.showPage()
    pdf.save()


if __name__ == "__main__":
    main()
