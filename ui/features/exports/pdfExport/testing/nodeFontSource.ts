// The export's fonts read from the files the test build serves them from, and an exported
// page's text as poppler's pdftotext reads it back. Node's modules through untyped imports: the
// pages' types know no Node modules.
import type { FontSource } from "../exportFonts";
import { EXPORT_FONT_ADDRESSES } from "../exportFontFiles";

const node = <T,>(name: string) => import(/* @vite-ignore */ name) as Promise<T>;

export const nodeFontSource: FontSource = async (role) => {
  const { readFile } = await node<{ readFile(path: string): Promise<Uint8Array> }>("node:fs/promises");
  return new Uint8Array(await readFile(EXPORT_FONT_ADDRESSES[role].replace(/^\/@fs/, "").split("?")[0]));
};

export async function pdfPageText(bytes: Uint8Array, page: number): Promise<string> {
  const { execFileSync } = await node<{ execFileSync(file: string, args: string[], options: { input: Uint8Array; encoding: "utf8" }): string }>("node:child_process");
  return execFileSync("pdftotext", ["-f", String(page), "-l", String(page), "-", "-"], { input: bytes, encoding: "utf8" });
}
