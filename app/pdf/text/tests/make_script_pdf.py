#!/usr/bin/python3
"""Writes a script PDF for the text-scan and migration tests.

make_script_pdf.py OUT PAGES [--insert-after N] [--insert-lines P:K] [--edit-every K] [--image-only]
                   [--words-file F]

Every page holds 30 lines of made-up dialogue at x = 72, one line every 20 pt from y = 720 down
(PDF user space). --insert-after N adds one page of new lines after page N; --insert-lines P:K
adds K new lines at the top of page P, the lines after them flowing on 30 to a page; --edit-every K
changes one word in every K-th line; --image-only draws a grey rectangle per page and no text;
--words-file writes the number of words drawn.
"""
import argparse
import random

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

VOCABULARY = ("enter exit the king queen guard who goes there a friend bear pursued lights up "
              "blackout sound cue stands sits crosses door window night morning letter sword").split()


def page_lines(seed):
    rng = random.Random(seed)
    return [" ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(3, 9))) for _ in range(30)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("pages", type=int)
    parser.add_argument("--insert-after", type=int, default=None)
    parser.add_argument("--insert-lines", default=None)
    parser.add_argument("--edit-every", type=int, default=0)
    parser.add_argument("--image-only", action="store_true")
    parser.add_argument("--words-file")
    args = parser.parse_args()

    pages = [page_lines(p) for p in range(args.pages)]
    if args.insert_after is not None:
        pages.insert(args.insert_after, page_lines(10_000))
    if args.insert_lines is not None:
        page, count = (int(part) for part in args.insert_lines.split(":"))
        flowing = [line for lines in pages[page - 1:] for line in lines]
        flowing[0:0] = page_lines(20_000)[:count]
        pages[page - 1:] = [flowing[i:i + 30] for i in range(0, len(flowing), 30)]
    if args.edit_every:
        n = 0
        for lines in pages:
            for i, line in enumerate(lines):
                n += 1
                if n % args.edit_every == 0:
                    words = line.split()
                    words[len(words) // 2] = "changed"
                    lines[i] = " ".join(words)

    pdf = canvas.Canvas(args.out, pagesize=letter, invariant=1)
    words = 0
    for lines in pages:
        if args.image_only:
            pdf.setFillGray(0.5)
            pdf.rect(72, 72, 400, 600, fill=1)
        else:
            pdf.setFont("Helvetica", 11)
            for i, line in enumerate(lines):
                pdf.drawString(72, 720 - 20 * i, line)
                words += len(line.split())
        pdf.showPage()
    pdf.save()
    if args.words_file:
        with open(args.words_file, "w") as f:
            f.write(str(words))


if __name__ == "__main__":
    main()
