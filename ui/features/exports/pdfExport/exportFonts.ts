// The fonts the PDF export measures and writes its text with: DejaVu Sans, regular and bold
// (Latin, Greek, Cyrillic, Hebrew, Arabic, arrows, check marks and most symbols), and for what
// it lacks Droid Sans Fallback (Chinese and Japanese), then NanumGothic (Korean Hangul, which
// Droid Sans Fallback lacks), character by character. Helvetica's own encoding writes only
// Western European text, so a show noted in any other script printed every such character as
// "?". A character no font has (emoji) still prints as "?". Each fallback font is read only
// when a character of the text needs it, in that order.
//
// The preview of the dialog draws with the same faces (loaded into the page as font faces) at
// the widths measured here, so what it shows is what the PDF holds.
//
// The font engine's subsets of a font whose glyphs have odd lengths (Droid Sans Fallback's do)
// came out broken: a subset small enough for short glyph offsets stores each offset halved, so
// every glyph after an odd-length one was read from the wrong place and drawn blank. The subsets
// made here pad each glyph to an even length (as the font format asks of short offsets).
//
// Right-to-left text (Hebrew, Arabic) is written in reading order as the page shows it: each
// stretch of it is laid out right to left (the font engine reverses it), set in its place among
// the left-to-right text around it. The font engine does not join Arabic letters: each is first
// put in its joining form (arabicForms.ts), in the face that writes it, and measured so.
import fontkit from "@pdf-lib/fontkit";
import { baseLetters, joinArabic } from "./arabicForms";

export type FontRole = "regular" | "bold" | "fallback" | "hangul";
// The fonts after the two DejaVu faces, in the order a character looks for its glyph.
const FALLBACKS = ["fallback", "hangul"] as const;
type FallbackRole = (typeof FALLBACKS)[number];
// The bytes of one font file.
export type FontSource = (role: FontRole) => Promise<Uint8Array>;

interface Glyph {
  advanceWidth: number;
  // The characters the glyph stands for, as the PDF's text map gives them to a reader.
  codePoints: number[];
}
export interface FontFace {
  unitsPerEm: number;
  hasGlyphForCodePoint(codePoint: number): boolean;
  layout(text: string): { glyphs: Glyph[] };
}

// One piece of a line in one font, in the order it is drawn from left to right.
export interface TextPiece {
  text: string;
  role: FontRole;
}

export interface ExportFonts {
  bytes: Record<"regular" | "bold", Uint8Array> & Record<FallbackRole, Uint8Array | null>;
  // The font engine for pdf-lib (`registerFontkit`): it hands out these very faces for their
  // bytes, so that the PDF is set with the layouts measured here.
  fontkit: { create(bytes: Uint8Array): unknown };
  width(text: string, size: number, bold: boolean): number;
  // Line breaks become spaces; a character no font has becomes "?".
  clean(text: string): string;
  pieces(text: string, bold: boolean): TextPiece[];
  // Whether every character of `text` has a font.
  covers(text: string): boolean;
}

const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/u;
const STRONG = /[\p{L}]/u;
// Marks and joiners stay with the character before them, in its font.
const JOINS_BEFORE = /[\p{M}\u200c\u200d\ufe00-\ufe0f]/u;

// A text's layout (its shaping through the font's tables) is worked out once per face: the
// measures and the PDF's encoding of the same text ask for it again and again.
interface GlyphData extends Uint8Array {
  constructor: { alloc?(size: number): Uint8Array };
}
interface TrueTypeSubset {
  // Set while the subset is written.
  glyf: GlyphData[];
  offset: number;
  _addGlyph(gid: number): number;
}
function withEvenGlyphs(face: FontFace): FontFace {
  const create = (face as unknown as { createSubset(): TrueTypeSubset }).createSubset.bind(face);
  (face as unknown as { createSubset(): TrueTypeSubset }).createSubset = () => {
    const subset = create();
    const add = subset._addGlyph?.bind(subset);
    if (!add) return subset;
    subset._addGlyph = (gid) => {
      const id = add(gid);
      const data = subset.glyf[id];
      if (data && data.length % 2 === 1) {
        const padded = data.constructor.alloc ? data.constructor.alloc(data.length + 1) : new Uint8Array(data.length + 1);
        padded.set(data);
        subset.glyf[id] = padded as GlyphData;
        subset.offset += 1;
      }
      return id;
    };
    return subset;
  };
  return face;
}

function withLayoutMemo(face: FontFace): FontFace {
  const layout = face.layout.bind(face) as (text: string, ...options: unknown[]) => ReturnType<FontFace["layout"]>;
  const memo = new Map<string, ReturnType<FontFace["layout"]>>();
  (face as { layout: (text: string, ...options: unknown[]) => ReturnType<FontFace["layout"]> }).layout = (text, ...options) => {
    const laid = (...opts: unknown[]) => {
      const run = layout(text, ...opts);
      for (const glyph of run.glyphs) glyph.codePoints = baseLetters(glyph.codePoints);
      return run;
    };
    if (options.some((option) => option !== undefined)) return laid(...options);
    let run = memo.get(text);
    if (!run) memo.set(text, (run = laid()));
    return run;
  };
  return face;
}

// Faces are parsed once per font source and role: a second export, or the preview and an
// export on the same page, reuses them.
const parsed = new WeakMap<FontSource, Map<FontRole, Promise<{ bytes: Uint8Array; face: FontFace }>>>();
function faceOf(source: FontSource, role: FontRole) {
  let roles = parsed.get(source);
  if (!roles) parsed.set(source, (roles = new Map()));
  let face = roles.get(role);
  if (!face) {
    face = source(role).then((bytes) => ({ bytes, face: withEvenGlyphs(withLayoutMemo(fontkit.create(bytes) as unknown as FontFace)) }));
    face.catch(() => roles!.delete(role));
    roles.set(role, face);
  }
  return face;
}

// The fonts for texts holding the given characters: each fallback font is read only when one of
// them needs it, none of the fonts before it having the character.
type LoadedFace = { bytes: Uint8Array; face: FontFace };
export async function loadExportFonts(source: FontSource, texts: Iterable<string>): Promise<ExportFonts> {
  const [regular, bold] = await Promise.all([faceOf(source, "regular"), faceOf(source, "bold")]);
  const chars = new Set<string>();
  for (const text of texts) for (const ch of text) chars.add(ch);
  let lacking = [...chars].filter((ch) => {
    const cp = ch.codePointAt(0)!;
    return cp > 0x20 && !JOINS_BEFORE.test(ch) && !(regular.face.hasGlyphForCodePoint(cp) && bold.face.hasGlyphForCodePoint(cp));
  });
  const fallbacks: Record<FallbackRole, LoadedFace | null> = { fallback: null, hangul: null };
  for (const role of FALLBACKS) {
    if (lacking.length === 0) break;
    const font = await faceOf(source, role);
    fallbacks[role] = font;
    lacking = lacking.filter((ch) => !font.face.hasGlyphForCodePoint(ch.codePointAt(0)!));
  }
  return exportFonts(regular, bold, fallbacks);
}

function exportFonts(regular: LoadedFace, bold: LoadedFace, fallbacks: Record<FallbackRole, LoadedFace | null>): ExportFonts {
  const faces: Record<FontRole, FontFace | null> = { regular: regular.face, bold: bold.face, fallback: fallbacks.fallback?.face ?? null, hangul: fallbacks.hangul?.face ?? null };
  // Bold text takes a character the bold face lacks from the regular one before the fallback.
  const order: Record<"regular" | "bold", FontRole[]> = { regular: ["regular", ...FALLBACKS], bold: ["bold", "regular", ...FALLBACKS] };
  const roleOf = (cp: number, primary: "regular" | "bold"): FontRole | null => order[primary].find((role) => faces[role]?.hasGlyphForCodePoint(cp)) ?? null;
  const flatten = (text: string) => text.replace(/[\r\n\t]+/g, " ");
  // Characters, texts and their layouts repeat across cues and pages: each is worked out once.
  const knownChars = new Map<string, boolean>();
  const known = (ch: string) => {
    let is = knownChars.get(ch);
    if (is === undefined) knownChars.set(ch, (is = ch.codePointAt(0)! <= 0x20 || JOINS_BEFORE.test(ch) || roleOf(ch.codePointAt(0)!, "regular") !== null));
    return is;
  };
  const clean = (text: string) => Array.from(flatten(text), (ch) => (known(ch) ? ch : "?")).join("");

  // Logical runs of one font and one direction; a neutral character (space, punctuation,
  // digit) between two right-to-left letters belongs to their stretch.
  const piecesOf = new Map<string, TextPiece[]>();
  const pieces = (text: string, bold: boolean): TextPiece[] => {
    const key = `${bold ? 1 : 0}${text}`;
    let found = piecesOf.get(key);
    if (!found) piecesOf.set(key, (found = piecesOfText(text, bold)));
    return found;
  };
  const piecesOfText = (text: string, bold: boolean): TextPiece[] => {
    const primary = bold ? "bold" : "regular";
    const chars = Array.from(joinArabic(clean(text), (cp) => faces[primary]!.hasGlyphForCodePoint(cp)));
    const rtl = chars.map((ch) => RIGHT_TO_LEFT.test(ch));
    const strong = chars.map((ch) => STRONG.test(ch) || RIGHT_TO_LEFT.test(ch));
    const direction: boolean[] = chars.map((_, i) => rtl[i]);
    for (let i = 0; i < chars.length; i += 1) {
      if (strong[i]) continue;
      let before = i - 1;
      while (before >= 0 && !strong[before]) before -= 1;
      let after = i + 1;
      while (after < chars.length && !strong[after]) after += 1;
      direction[i] = before >= 0 && after < chars.length && rtl[before] && rtl[after];
    }
    // Digits inside a right-to-left stretch are a run of their own, which reads left to right.
    const runs: (TextPiece & { rtl: boolean; digits: boolean })[] = [];
    chars.forEach((ch, i) => {
      const last = runs[runs.length - 1];
      const role = JOINS_BEFORE.test(ch) && last ? last.role : (roleOf(ch.codePointAt(0)!, primary) ?? primary);
      const digits = direction[i] && /\p{Nd}/u.test(ch);
      if (last && last.role === role && last.rtl === direction[i] && last.digits === digits) last.text += ch;
      else runs.push({ text: ch, role, rtl: direction[i], digits });
    });
    // Each stretch of right-to-left runs is drawn in reverse run order (each run's glyphs are
    // reversed by the layout).
    const out: TextPiece[] = [];
    for (let i = 0; i < runs.length; ) {
      let end = i;
      while (end < runs.length && runs[end].rtl === runs[i].rtl) end += 1;
      const stretch = runs.slice(i, end);
      for (const run of runs[i].rtl ? stretch.reverse() : stretch) out.push({ text: run.text, role: run.role });
      i = end;
    }
    return out;
  };
  // In ems: the glyphs' own advances, as the PDF's width table gives them (no kerning).
  const emsOf = new Map<string, number>();
  const ems = (piece: TextPiece) => {
    const key = `${piece.role}:${piece.text}`;
    let found = emsOf.get(key);
    if (found === undefined) {
      const face = faces[piece.role]!;
      emsOf.set(key, (found = face.layout(piece.text).glyphs.reduce((total, glyph) => total + glyph.advanceWidth, 0) / face.unitsPerEm));
    }
    return found;
  };
  const width = (text: string, size: number, bold: boolean) => pieces(text, bold).reduce((sum, piece) => sum + ems(piece) * size, 0);
  // pdf-lib may hand over a copy of the bytes (from another realm's array, say): known by content.
  const loaded = [regular, bold, ...FALLBACKS.flatMap((role) => fallbacks[role] ?? [])];
  const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((byte, i) => byte === b[i]);
  const faceFor = (bytes: Uint8Array) => (loaded.find((font) => font.bytes === bytes) ?? loaded.find((font) => sameBytes(font.bytes, bytes)))?.face;
  return {
    bytes: { regular: regular.bytes, bold: bold.bytes, fallback: fallbacks.fallback?.bytes ?? null, hangul: fallbacks.hangul?.bytes ?? null },
    fontkit: { create: (bytes) => faceFor(bytes) ?? fontkit.create(bytes) },
    width,
    clean,
    pieces,
    covers: (text) => Array.from(text).every(known),
  };
}
