// Where the page finds the export's fonts: among the packed web assets, fetched on first use.
// The files come from the Debian packages fonts-dejavu-core, fonts-droid-fallback and
// fonts-nanum (installed by scripts/setup) when the pages are built.
//
// Packed, not read from the system at run time: the export must write the same text on every
// machine, whatever fonts it has. The fallback font costs the program about 1.7 MB (4 MB
// unpacked); it is fetched only by an export or preview whose text needs a character the
// DejaVu faces lack, so a Western show never reads it. The Hangul font (NanumGothic, about
// 2 MB packed, 4.7 MB unpacked; the proportional face, beside DejaVu Sans, rather than the
// smaller coding face) likewise, only for a character the fonts before it lack.
import regular from "@wrenfold/fonts/dejavu/DejaVuSans.ttf?url";
import bold from "@wrenfold/fonts/dejavu/DejaVuSans-Bold.ttf?url";
import fallback from "@wrenfold/fonts/droid/DroidSansFallbackFull.ttf?url";
import hangul from "@wrenfold/fonts/nanum/NanumGothic.ttf?url";
import type { FontRole, FontSource } from "./exportFonts";

export const EXPORT_FONT_ADDRESSES: Record<FontRole, string> = { regular, bold, fallback, hangul };

export const fetchedFontSource: FontSource = async (role) => {
  const answer = await fetch(EXPORT_FONT_ADDRESSES[role]);
  if (!answer.ok) throw new Error(`The export's font could not be loaded (${answer.status})`);
  return new Uint8Array(await answer.arrayBuffer());
};
