// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { createElement } from "react";
import fontkit from "@pdf-lib/fontkit";
import { decodePDFRawStream, PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, degrees } from "pdf-lib";
import { beforeAll, describe, expect, it } from "vitest";
import type { CueState, VisibleCueCategory } from "../../cues/cueTypes";
import { POINT_TO_PIXEL } from "../../documentWindow/geometry";
import { displayBox, outputPages, sourcePage, type PrintWithCues } from "./exportLayout";
import { exportLayerBuilder, type LayerInputs } from "./exportLayer";
import { LayerSvg } from "./PdfExportPreview";
import { joinArabic } from "./arabicForms";
import { loadExportFonts, type ExportFonts } from "./exportFonts";
import { DAMAGED_PDF_TEXT, ENCRYPTED_PDF_TEXT, PdfExportError, writeExportPdf as writeWithFonts, type PdfExportRequest } from "./pdfExportWriter";
import { nodeFontSource, pdfPageText } from "./testing/nodeFontSource";

const writeExportPdf = (bytes: Uint8Array, request: PdfExportRequest) => writeWithFonts(bytes, request, nodeFontSource);
let metrics: ExportFonts;
beforeAll(async () => {
  metrics = await loadExportFonts(nodeFontSource, []);
});


const category: VisibleCueCategory = {
  id: "lx", fullName: "Lighting", shortHand: "LX", color: "#2196f3",
  settings: { arrowsHidden: false, hidePageLabel: false, notesHidden: false, pageLabelNumber: true, pageLabelCategory: true },
  defaultCueExtensions: [], visibility: "visible", visible: true,
};
const hidden: VisibleCueCategory = { ...category, id: "snd", shortHand: "SND", color: "#ff9800", visibility: "hidden", visible: false };
const cue = (id: string, page: number, over: Partial<CueState> = {}): CueState => ({
  id, cueNumber: id, cueCategory: "lx", cueNotes: null, cueDescription: "", cuePosition: { x: 20, y: 400, page },
  cueDestination: { pagePosition: { x: 100, y: 500, page }, highlightPosition: null }, cueExtensions: [], ignoredWarningTypes: [],
  cueDestinationShape: "none", cueDestinationStrikethrough: false, ...over,
});

// N letter pages, the second turned by a quarter.
async function script(n: number, rotated = 1): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  for (let i = 0; i < n; i += 1) {
    const page = pdf.addPage([612, 792]);
    page.drawText(`Page ${i + 1}`, { x: 72, y: 720, size: 24 });
    if (i === rotated) page.setRotation(degrees(90));
  }
  return pdf.save();
}

const request = (layout: PrintWithCues, generateTitlePage = true, cues: CueState[] = [cue("1", 1), cue("2", 2)]): PdfExportRequest => ({
  layout, generateTitlePage, documentName: "Hamlet",
  layers: { cues, categories: [category, hidden], includeOnlyVisibleCues: true, cueScale: 1, cueDestinationScale: 1 },
});

const sizes = async (bytes: Uint8Array) => (await PDFDocument.load(bytes)).getPages().map((p) => {
  const { width, height } = p.getSize();
  return p.getRotation().angle % 180 === 0 ? [width, height] : [height, width];
});

describe("the exported pages per layout", () => {
  const letter = { width: 612, height: 792 };
  const turned = { width: 792, height: 612 };
  it.each<[PrintWithCues, boolean, string[]]>([
    ["seperatePageEven", true, ["title", "script1", "cueSheet1", "script2", "cueSheet2", "script3", "cueSheet3"]],
    ["seperatePageEven", false, ["script1", "script2", "cueSheet2", "script3", "cueSheet3"]],
    ["seperatePageOdd", true, ["script1", "cueSheet1", "script2", "cueSheet2", "script3", "cueSheet3"]],
    ["pageLabelsOnly", true, ["script1", "script2", "script3"]],
    ["landscapePages", true, ["landscape1", "landscape2", "landscape3"]],
    ["none", true, []],
  ])("%s, title page asked %s", (layout, title, order) => {
    const plan = outputPages(layout, title, [letter, turned, letter]);
    expect(plan.map((p) => (p.kind === "title" ? "title" : `${p.kind}${p.source + 1}`))).toEqual(order);
    for (const page of plan) {
      const source = page.kind === "title" ? letter : [letter, turned, letter][page.source];
      expect([page.width, page.height]).toEqual([page.kind === "landscape" ? 2 * source.width : source.width, source.height]);
    }
  });

  it.each<[PrintWithCues, boolean, number]>([
    ["seperatePageEven", true, 1 + 2 * 4],
    ["seperatePageEven", false, 2 * 4 - 1],
    ["seperatePageOdd", false, 2 * 4],
    ["pageLabelsOnly", false, 4],
    ["landscapePages", true, 4],
  ])("a written %s export (title %s) has %i pages of the right sizes", async (layout, title, count) => {
    const out = await writeExportPdf(await script(4), request(layout, title));
    const got = await sizes(out);
    expect(got).toHaveLength(count);
    const wide = layout === "landscapePages";
    // The turned page keeps its turn on copies; on landscape pages it is upright.
    expect(got).toContainEqual(wide ? [2 * 792, 612] : [792, 612]);
    if (wide) expect(got.filter(([w, h]) => w === 2 * 612 && h === 792)).toHaveLength(3);
  });

  it("saves the script untouched without cues", async () => {
    const bytes = await script(3);
    expect(await writeExportPdf(bytes, request("none"))).toBe(bytes);
  });

  it("lays a rotated page upright on the left of its landscape page, annotations turned along", async () => {
    const pdf = await PDFDocument.create();
    const page = pdf.addPage([600, 800]);
    page.setRotation(degrees(90));
    const annot = pdf.context.obj({ Type: "Annot", Subtype: "Square", Rect: [100, 200, 150, 260], C: [1, 0, 0] });
    page.node.addAnnot(pdf.context.register(annot));
    const out = await PDFDocument.load(await writeExportPdf(await pdf.save(), request("landscapePages", true, [])));
    const only = out.getPage(0);
    expect([only.getWidth(), only.getHeight(), only.getRotation().angle]).toEqual([1600, 600, 0]);
    // A quarter turn clockwise: (x, y) -> (y, 600 - x).
    expect(String(only.node.Annots()?.lookup(0)?.toString())).toContain("/Rect [ 200 450 260 500 ]");
  });

  it.each([
    ["a damaged file", async () => new TextEncoder().encode("%PDF-1.7 not really"), DAMAGED_PDF_TEXT],
    ["an encrypted file", async () => {
      const pdf = await PDFDocument.load(await script(1));
      pdf.context.trailerInfo.Encrypt = pdf.context.register(pdf.context.obj({ Filter: "Standard", V: 2, R: 3 }));
      return pdf.save({ useObjectStreams: false });
    }, ENCRYPTED_PDF_TEXT],
  ])("refuses %s with a clear error", async (_what, make, text) => {
    const failure = writeExportPdf(await make(), request("landscapePages"));
    await expect(failure).rejects.toBeInstanceOf(PdfExportError);
    await expect(failure).rejects.toThrow(text);
  });
});

describe("the display box", () => {
  it.each([
    [{ left: 0, bottom: 0, right: 612, top: 792 }, { left: 10, bottom: 20, right: 600, top: 900 }, 90, [772, 590]],
    [{ left: 0, bottom: 0, right: 612, top: 792 }, null, 0, [612, 792]],
    [{ left: 0, bottom: 0, right: 612, top: 792 }, { left: 700, bottom: 0, right: 800, top: 100 }, 270, [792, 612]],
  ])("media %o cut by crop %o at %i degrees is %o", (media, crop, rotation, [w, h]) => {
    expect(displayBox(media, crop).right - displayBox(media, crop).left).toBe(rotation % 180 === 0 ? w : h);
    const page = sourcePage(media, crop, rotation);
    expect([page.width, page.height]).toEqual([w, h]);
  });
});

describe("the export layers", () => {
  const pages = [{ width: 612, height: 792 }, { width: 612, height: 792 }, { width: 612, height: 792 }];
  const inputs = (over: Partial<LayerInputs> = {}): LayerInputs => ({
    cues: [], categories: [category, hidden], includeOnlyVisibleCues: true, cueScale: 1, cueDestinationScale: 1,
    layout: "seperatePageOdd", titlePage: false, pages, ...over,
  });
  const summary = (over: Partial<LayerInputs>, layer: number) => {
    const l = exportLayerBuilder(inputs(over), metrics)(layer);
    return { arrows: l.arrows.length, bodies: l.bodies.map((b) => b.cueId), labels: l.labels.map((x) => x.texts.map((t) => t.text).join("")), highlights: l.highlights.length };
  };
  const withHighlight = cue("h", 2, { cueDestination: { pagePosition: { x: 100, y: 500, page: 2 }, highlightPosition: { x: 300, y: 480, page: 2 } } });
  const across = cue("x", 1, { cueDestination: { pagePosition: { x: 100, y: 500, page: 3 }, highlightPosition: null } });
  const quiet = cue("q", 2, { cueCategory: "snd" });
  it.each<[string, Partial<LayerInputs>, number, ReturnType<typeof summary>]>([
    ["a script page: arrow end, label and highlight", { cues: [withHighlight] }, 2, { arrows: 1, bodies: [], labels: ["LX-h"], highlights: 1 }],
    ["its cue sheet: the body and the arrow's start", { cues: [withHighlight] }, 2.5, { arrows: 1, bodies: ["h"], labels: [], highlights: 0 }],
    ["page labels only: no arrows", { cues: [withHighlight], layout: "pageLabelsOnly" }, 2, { arrows: 0, bodies: [], labels: ["LX-h"], highlights: 1 }],
    ["an arrow crossing a page passes through it", { cues: [across] }, 2.5, { arrows: 1, bodies: [], labels: [], highlights: 0 }],
    ["and none reaches pages outside its span", { cues: [cue("3", 3)] }, 2, { arrows: 0, bodies: [], labels: [], highlights: 0 }],
    ["a hidden category is left out when following visibility", { cues: [quiet] }, 2.5, { arrows: 0, bodies: [], labels: [], highlights: 0 }],
    ["and drawn with all cues visible", { cues: [quiet], includeOnlyVisibleCues: false }, 2.5, { arrows: 1, bodies: ["q"], labels: [], highlights: 0 }],
    ["page 1 without a cue sheet draws no bodies", { cues: [cue("1", 1)], layout: "seperatePageEven" }, 1.5, { arrows: 0, bodies: [], labels: [], highlights: 0 }],
  ])("%s", (_what, over, layer, expected) => {
    expect(summary(over, layer)).toEqual(expected);
  });

  it("puts a body's centre at the cue's height and its arrow trunk right of the script page's text", () => {
    const one = cue("1", 1);
    const build = exportLayerBuilder(inputs({ cues: [one] }), metrics);
    const body = build(1.5).bodies[0];
    expect(body.y + body.height / 2).toBeCloseTo((792 - 400) * POINT_TO_PIXEL, 5);
    const trunk = Number(build(1).arrows[0].d.split(" ")[4]);
    expect(trunk / (612 * POINT_TO_PIXEL)).toBeGreaterThanOrEqual(0.9);
    expect(trunk / (612 * POINT_TO_PIXEL)).toBeLessThan(1);
  });
});

describe("the \"Fires with\" tab of a linked cue's body", () => {
  const pages = [{ width: 612, height: 792 }, { width: 612, height: 792 }];
  const target = cue("7", 1, { cuePosition: { x: 20, y: 300, page: 1 } });
  const linked = (to: string, over: Partial<CueState> = {}) =>
    cue("L", 1, { cuePosition: { x: 200, y: 500, page: 1 }, cueDestination: { cueId: to } as unknown as CueState["cueDestination"], ...over });
  const layer = (cues: CueState[], cueScale = 1, includeOnlyVisibleCues = true) =>
    exportLayerBuilder({ cues, categories: [category, hidden], includeOnlyVisibleCues, cueScale, cueDestinationScale: 1, layout: "seperatePageOdd", titlePage: false, pages }, metrics)(1.5);
  const tabOf = (cues: CueState[], cueScale = 1) => layer(cues, cueScale).bodies.find((b) => b.cueId === "L")?.tab ?? null;

  it.each<[string, CueState[], number, { label: string; scale: number } | null]>([
    ["names the cue it fires with", [target, linked("7")], 1, { label: "Fires with LX-7", scale: 1 }],
    ["grows with the cue scale", [target, linked("7")], 2, { label: "Fires with LX-7", scale: 2 }],
    ["names a cue of a hidden category by its own short hand", [cue("9", 2, { cueCategory: "snd" }), linked("9")], 1, { label: "Fires with SND-9", scale: 1 }],
    ["is absent for a link to a cue that is gone", [linked("missing")], 1, null],
    ["is absent for a page destination", [target, cue("L", 1)], 1, null],
  ])("%s", (_what, cues, scale, expected) => {
    const tab = tabOf(cues, scale);
    if (expected === null) return expect(tab).toBeNull();
    const body = layer(cues, scale).bodies.find((b) => b.cueId === "L")!;
    // As the document window draws it: 14 px high (55 % of the 20.8 px padding box, raised to the
    // minimum), 14 / 20 as wide, 14 px left of the body's outer edge, centred on the body.
    expect(tab?.label).toBe(expected.label);
    expect(tab!.height).toBeCloseTo(14 * expected.scale, 5);
    expect(tab!.width).toBeCloseTo(9.8 * expected.scale, 5);
    expect(tab!.x).toBeCloseTo(body.x - 14 * expected.scale, 5);
    expect(tab!.y + tab!.height / 2).toBeCloseTo(body.y + body.height / 2, 5);
  });

  it("turns the link's arrow 12 px left of the tab when the linked body lies to the right", () => {
    const sheet = layer([cue("7", 1, { cuePosition: { x: 300, y: 300, page: 1 } }), linked("7", { cuePosition: { x: 100, y: 500, page: 1 } })]);
    const tab = sheet.bodies.find((b) => b.cueId === "L")!.tab!;
    const link = sheet.arrows.find((a) => a.width === 4)!;
    expect(Number(link.d.split(" ")[4])).toBeCloseTo(tab.x - 12, 1);
  });

  it("shows in the preview with its label as tooltip and name", () => {
    render(createElement(LayerSvg, { layer: layer([target, linked("7")]) }));
    const tab = screen.getByRole("img", { name: "Fires with LX-7" });
    expect(tab.querySelector("title")?.textContent).toBe("Fires with LX-7");
    expect(tab.getAttribute("fill")).toBe(category.color);
  });

  it("is written into the PDF as its shape with the label as text found but not seen", async () => {
    const cues = [target, linked("7")];
    const out = await PDFDocument.load(await writeExportPdf(await script(1, -1), request("seperatePageOdd", false, cues)));
    const sheet = out.getPage(1);
    const contents = sheet.node.Contents();
    const streams = contents instanceof PDFArray ? Array.from({ length: contents.size() }, (_, i) => contents.lookup(i)) : [contents];
    // Node's zlib through an untyped import: the pages' types know no Node modules.
    const nodeZlib = "node:zlib";
    const { inflateSync } = (await import(/* @vite-ignore */ nodeZlib)) as { inflateSync(bytes: Uint8Array): Uint8Array };
    const text = streams.map((stream) => {
      const raw = stream as PDFRawStream;
      return new TextDecoder("latin1").decode(raw.dict.get(PDFName.of("Filter")) ? inflateSync(raw.getContents()) : raw.getContents());
    }).join("\n");
    // Found by a reader, in the tab's place before the body's own words.
    expect(await pdfPageText(await writeExportPdf(await script(1, -1), request("seperatePageOdd", false, cues)), 2)).toMatch(/Fires with LX-7[\s\S]*LX-L/);
    expect(text).toMatch(/q\s+BT\s[^Q]*3 Tr\s[^Q]*<[0-9A-F]+> Tj\s+ET\s+Q/);
  });
});

describe("text in every script", () => {
  const notes = ["Свет на сцене", "Φως στη σκηνή", "אור על הבמה", "مرحبا", "舞台の照明 灯光", "무대 조명 켜기", "Lights → up ✓ ✔"];
  const cues = notes.map((n, i) => cue(String(i + 1), 1, { cueNotes: n, cuePosition: { x: 20, y: 720 - 110 * i, page: 1 } }));

  it("is written as typed, in the title page, the cue bodies and the labels, and read back so", async () => {
    const shown = { ...category, shortHand: "СВ" };
    const out = await writeExportPdf(await script(1, -1), { ...request("seperatePageEven", true, cues), documentName: "Гамлет", layers: { ...request("none").layers, cues, categories: [shown] } });
    expect((await pdfPageText(out, 1)).trim()).toBe("Гамлет\n\nCues Generated by Wrenfold");
    const sheet = await pdfPageText(out, 3);
    for (const line of [...notes, "СВ-1"]) expect(sheet).toContain(line);
    expect(await pdfPageText(out, 2)).toContain("СВ-7");
  });

  it("embeds subsets whose every glyph has its outline (Droid Sans Fallback's glyphs are of odd lengths)", async () => {
    const out = await PDFDocument.load(await writeExportPdf(await script(1, -1), request("seperatePageOdd", false, [cue("1", 1, { cueNotes: "舞台の照明 灯光" })])));
    const outlines: Record<string, number[]> = {};
    for (const [, object] of out.context.enumerateIndirectObjects()) {
      if (!(object instanceof PDFDict) || object.get(PDFName.of("Type"))?.toString() !== "/FontDescriptor") continue;
      const file = object.lookup(PDFName.of("FontFile2")) as PDFRawStream;
      const face = (fontkit.create as unknown as (bytes: Uint8Array) => unknown)(decodePDFRawStream(file).decode()) as unknown as { numGlyphs: number; getGlyph(id: number): { path: { commands: unknown[] } } };
      outlines[String(object.get(PDFName.of("FontName"))).replace(/^\/|-\d+$/g, "")] = Array.from({ length: face.numGlyphs - 1 }, (_, i) => {
        try {
          return face.getGlyph(i + 1).path.commands.length;
        } catch {
          return -1;
        }
      });
    }
    // The seven different characters of the note and the parts they are built of, each drawn.
    expect(outlines.DroidSansFallback?.length).toBeGreaterThanOrEqual(7);
    expect(outlines.DroidSansFallback.every((commands) => commands > 0)).toBe(true);
  });

  it("reads the fallback font only for text that needs it", async () => {
    const asked = async (texts: string[]) => {
      const roles: string[] = [];
      await loadExportFonts((role) => (roles.push(role), nodeFontSource(role)), texts);
      return roles.sort();
    };
    expect(await asked(["Свет → ✓", "אור"])).toEqual(["bold", "regular"]);
    expect(await asked(["Свет", "灯光"])).toEqual(["bold", "fallback", "regular"]);
    // Hangul is not among Droid Sans Fallback's characters: the Hangul font after it.
    expect(await asked(["灯光 조명"])).toEqual(["bold", "fallback", "hangul", "regular"]);
  });

  it("measures each character in the font that writes it, and keeps what no font has as \"?\"", async () => {
    const fonts = await loadExportFonts(nodeFontSource, ["灯"]);
    expect(fonts.pieces("LX 灯光 → up", false)).toEqual([{ text: "LX ", role: "regular" }, { text: "灯光", role: "fallback" }, { text: " → up", role: "regular" }]);
    expect(fonts.width("LX 灯光", 10, false)).toBeCloseTo(fonts.width("LX ", 10, false) + fonts.width("灯光", 10, false), 6);
    // Right to left: the Hebrew stretch is drawn before the Latin word that follows it in
    // reading order, to its left.
    expect(fonts.pieces("go אור על 12", true).map((p) => p.text)).toEqual(["go ", "אור על", " 12"]);
    // A number inside reads left to right, its neighbours (each laid out right to left) around it.
    expect(fonts.pieces("אור 12 על", false).map((p) => p.text)).toEqual([" על", "12", "אור "]);
    expect(fonts.clean("ok\n조")).toBe("ok ?");
    const korean = await loadExportFonts(nodeFontSource, ["조명"]);
    expect(korean.pieces("LX 조명 灯", true)).toEqual([{ text: "LX ", role: "bold" }, { text: "조명", role: "hangul" }, { text: " ", role: "bold" }, { text: "灯", role: "fallback" }]);
    expect(korean.width("조명", 10, false)).toBeGreaterThan(korean.width("LX", 10, false));
    expect(korean.clean("조명 🎭")).toBe("조명 ?");
  });
});

describe("Arabic letters", () => {
  const hex = (text: string) => Array.from(text, (ch) => ch.codePointAt(0)!.toString(16).toUpperCase()).join(" ");
  const all = () => true;
  it.each<[string, string, string]>([
    ["a letter alone is isolated", "ب", "FE8F"],
    ["initial, medial and final in a word", "كتب", "FEDB FE98 FE90"],
    ["a right-joining letter ends the join, the next starts anew", "مرحبا", "FEE3 FEAE FEA3 FE92 FE8E"],
    ["right-joining letters after one another stand alone", "دار", "FEA9 FE8D FEAD"],
    ["teh marbuta joins only to the letter before it", "مدرسة", "FEE3 FEAA FEAD FEB3 FE94"],
    ["lam-alef alone", "لا", "FEFB"],
    ["lam-alef joined to the letter before it", "سلام", "FEB3 FEFC FEE1"],
    ["every lam-alef", "لآ لأ لإ", "FEF5 20 FEF7 20 FEF9"],
    ["a harakah between letters keeps them joined", "بِسم", "FE91 650 FEB4 FEE2"],
    ["tatweel joins on both sides", "بـب", "FE91 640 FE90"],
    ["hamza stands alone and breaks the join", "بءب", "FE8F FE80 FE8F"],
    ["text around is left as it is", "LX 1 بب!", "4C 58 20 31 20 FE91 FE90 21"],
  ])("%s", (_what, word, expected) => {
    expect(hex(joinArabic(word, all))).toBe(expected);
  });

  it("falls back to the base letter for a form the font lacks", () => {
    expect(hex(joinArabic("ببب", (cp) => cp !== 0xfe92))).toBe("FE91 628 FE90");
    expect(hex(joinArabic("سلا", (cp) => cp !== 0xfefc))).toBe("FEB3 FEE0 FE8E");
  });

  it("finds every form it writes in DejaVu Sans, regular and bold, and sets it there", async () => {
    const letters = Array.from({ length: 0x064a - 0x0621 + 1 }, (_, i) => String.fromCodePoint(0x0621 + i)).filter((ch) => /\p{L}/u.test(ch) && ch !== "ـ");
    const contexts = letters.flatMap((l) => [l, `ـ${l}ـ`, `${l}ـ`, `ـ${l}`]).join(" ");
    for (const role of ["regular", "bold"] as const) {
      const face = fontkit.create(await nodeFontSource(role)) as unknown as { hasGlyphForCodePoint(cp: number): boolean };
      expect(hex(joinArabic(contexts, (cp) => face.hasGlyphForCodePoint(cp)))).toBe(hex(joinArabic(contexts, all)));
    }
    expect(metrics.pieces("LX مرحبا", true)).toEqual([{ text: "LX ", role: "bold" }, { text: joinArabic("مرحبا", all), role: "bold" }]);
  });

  it("is printed in its joined forms and read back as typed", async () => {
    const words = ["مرحبا بالعالم", "سلام", "مدرسة", "بِسم", "ببب"];
    const cues = words.map((n, i) => cue(String(i + 1), 1, { cueNotes: n, cuePosition: { x: 20, y: 720 - 110 * i, page: 1 } }));
    const bytes = await writeExportPdf(await script(1, -1), request("seperatePageOdd", false, cues));
    // pdftotext gives the forms back as their letters; a lam-alef as the ligature's own character,
    // which NFKC turns into lam and alef.
    const sheet = await pdfPageText(bytes, 2);
    for (const word of words) expect(sheet.normalize("NFKC")).toContain(word);
    for (const word of words.filter((w) => !w.includes("لا"))) expect(sheet).toContain(word);
    // The text map of the regular face: a glyph for each form of beh drawn, one for lam-alef.
    const out = await PDFDocument.load(bytes);
    const maps: string[] = [];
    for (const [, object] of out.context.enumerateIndirectObjects()) {
      if (!(object instanceof PDFDict) || !object.get(PDFName.of("ToUnicode"))) continue;
      if (!String(object.get(PDFName.of("BaseFont"))).includes("DejaVuSans-")) continue;
      maps.push(new TextDecoder().decode(decodePDFRawStream(object.lookup(PDFName.of("ToUnicode")) as PDFRawStream).decode()));
    }
    const regularMap = maps.find((map) => map.includes("<0628>"))!;
    expect(regularMap.match(/<[0-9A-F]+> <0628>/g)).toHaveLength(3);
    expect(regularMap).toMatch(/<[0-9A-F]+> <FEFC>/);
  });
});
