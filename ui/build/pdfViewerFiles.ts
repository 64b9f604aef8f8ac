// Puts the parts of pdfjs-dist that the viewer page loads at run time into the build, under
// /pdfjs/: the worker (the one copy, of the same version as the display library the page
// bundles), the standard fonts, the packed character maps and the image decoders' modules.
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

const require = createRequire(import.meta.url);

function pdfjsRoot(): string {
  return dirname(require.resolve("pdfjs-dist/package.json"));
}

// Output path under dist -> file in the package.
export function pdfViewerRuntimeFiles(root = pdfjsRoot()): Map<string, string> {
  const files = new Map<string, string>();
  files.set("pdfjs/build/pdf.worker.mjs", join(root, "build/pdf.worker.min.mjs"));
  files.set("pdfjs/LICENSE", join(root, "LICENSE"));
  for (const folder of ["standard_fonts", "cmaps", "wasm"])
    for (const name of readdirSync(join(root, folder))) files.set(`pdfjs/web/${folder}/${name}`, join(root, folder, name));
  return files;
}

export function pdfViewerFiles(): Plugin {
  return {
    name: "wrenfold-pdf-viewer-files",
    apply: "build",
    generateBundle() {
      for (const [fileName, source] of pdfViewerRuntimeFiles()) this.emitFile({ type: "asset", fileName, source: readFileSync(source) });
    },
  };
}
