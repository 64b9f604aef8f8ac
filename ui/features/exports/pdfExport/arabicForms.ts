// The contextual forms of the Arabic letters (Arabic Presentation Forms-B), and the joining of a
// text into them. The PDF's font engine draws each character's own glyph without shaping, so
// Arabic letters printed in their isolated forms, unjoined; written as their presentation forms
// (which DejaVu Sans carries) they print joined, and a reader maps them back to the letters.
//
// The joining follows the letters' Unicode joining types: a dual-joining letter joins on both
// sides, a right-joining one (alef, dal, thal, reh, zain, waw, teh marbuta, ...) only to the
// letter before it, so the letter after it starts anew; marks (harakat) are skipped; tatweel and
// the zero-width joiner join on both sides without forms of their own. Lam followed directly by
// an alef becomes their ligature. A form the font lacks is written as its base letter.
//
// A reader copies or searches the page's text through the letters each glyph stands for: the
// glyphs of the forms stand for their base letters, so the words read back as typed, not as
// presentation forms that no search for the typed word finds. A lam-alef stands for itself: a
// reader reverses a right-to-left line character by character (poppler does), so a glyph standing
// for lam and alef would read back as alef-lam; its own character reads back as the ligature,
// which Unicode normalisation (NFKC) turns into lam and alef.

// A letter's forms: isolated, final, then (dual-joining letters) initial and medial.
type Forms = readonly [number, number] | readonly [number, number, number, number];

const FORMS = new Map<number, Forms>();
// Letters U+0622 onwards, their forms in order from U+FE81: right-joining (two forms) or
// dual-joining (four).
const SEQUENCE: [number, "R" | "D"][] = [
  [0x0622, "R"], [0x0623, "R"], [0x0624, "R"], [0x0625, "R"], [0x0626, "D"], [0x0627, "R"], [0x0628, "D"],
  [0x0629, "R"], [0x062a, "D"], [0x062b, "D"], [0x062c, "D"], [0x062d, "D"], [0x062e, "D"], [0x062f, "R"],
  [0x0630, "R"], [0x0631, "R"], [0x0632, "R"], [0x0633, "D"], [0x0634, "D"], [0x0635, "D"], [0x0636, "D"],
  [0x0637, "D"], [0x0638, "D"], [0x0639, "D"], [0x063a, "D"], [0x0641, "D"], [0x0642, "D"], [0x0643, "D"],
  [0x0644, "D"], [0x0645, "D"], [0x0646, "D"], [0x0647, "D"], [0x0648, "R"], [0x0649, "R"], [0x064a, "D"],
];
let next = 0xfe81;
for (const [letter, joining] of SEQUENCE) {
  FORMS.set(letter, joining === "R" ? [next, next + 1] : [next, next + 1, next + 2, next + 3]);
  next += joining === "R" ? 2 : 4;
}
// Hamza stands alone. Alef maksura is dual-joining; its initial and medial forms are among
// Forms-A (written as the base letter where the font lacks them).
FORMS.set(0x0621, [0xfe80, 0xfe80]);
FORMS.set(0x0649, [0xfeef, 0xfef0, 0xfbe8, 0xfbe9]);

// Lam with alef madda, hamza above, hamza below, plain alef: isolated and final ligature.
const LAM = 0x0644;
const LAM_ALEF = new Map<number, readonly [number, number]>([[0x0622, [0xfef5, 0xfef6]], [0x0623, [0xfef7, 0xfef8]], [0x0625, [0xfef9, 0xfefa]], [0x0627, [0xfefb, 0xfefc]]]);

// Join-causing: tatweel and the zero-width joiner.
const CAUSING = new Set([0x0640, 0x200d]);
const TRANSPARENT = /[\p{Mn}\p{Me}]/u;
const ARABIC = /[\u0621-\u064a]/u;

const joinsAfter = (cp: number) => CAUSING.has(cp) || FORMS.get(cp)?.length === 4;
const joinsBefore = (cp: number) => CAUSING.has(cp) || (FORMS.has(cp) && cp !== 0x0621);

// `text` with each Arabic letter in the form its neighbours give it; `has` tells whether the font
// has a character's glyph.
export function joinArabic(text: string, has: (codePoint: number) => boolean): string {
  if (!ARABIC.test(text)) return text;
  const cps = Array.from(text, (ch) => ch.codePointAt(0)!);
  // The nearest character on either side that is not a mark.
  const neighbour = (i: number, step: 1 | -1) => {
    let j = i + step;
    while (j >= 0 && j < cps.length && TRANSPARENT.test(String.fromCodePoint(cps[j]))) j += step;
    return j >= 0 && j < cps.length ? j : -1;
  };
  const out: number[] = [];
  for (let i = 0; i < cps.length; i += 1) {
    const cp = cps[i];
    const forms = FORMS.get(cp);
    if (!forms) {
      out.push(cp);
      continue;
    }
    const before = neighbour(i, -1);
    const joinedBefore = before >= 0 && joinsBefore(cp) && joinsAfter(cps[before]);
    const ligature = cp === LAM ? LAM_ALEF.get(cps[i + 1]) : undefined;
    if (ligature && has(ligature[joinedBefore ? 1 : 0])) {
      out.push(ligature[joinedBefore ? 1 : 0]);
      i += 1;
      continue;
    }
    const after = neighbour(i, 1);
    const joinedAfter = after >= 0 && forms.length === 4 && joinsBefore(cps[after]);
    const form = forms.length === 4 && joinedAfter ? forms[joinedBefore ? 3 : 2] : forms[joinedBefore ? 1 : 0];
    out.push(has(form) ? form : cp);
  }
  return String.fromCodePoint(...out);
}

const PRESENTATION_FORM = /[\ufb50-\ufdff\ufe70-\ufef4\ufefd-\ufeff]/u;

// The letters a glyph stands for, presentation forms (but lam-alef) given as their base letters.
export function baseLetters(codePoints: number[]): number[] {
  const text = String.fromCodePoint(...codePoints);
  return PRESENTATION_FORM.test(text) ? Array.from(text.normalize("NFKC"), (ch) => ch.codePointAt(0)!) : codePoints;
}
