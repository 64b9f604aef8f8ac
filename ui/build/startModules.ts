// The modules a page's entry module has the browser load on start besides itself: its own
// imports, and the modules its first steps import (the screens, with the libraries) with theirs.
import type { OutputBundle, OutputChunk } from "rollup";

export function startModulesOf(entry: OutputChunk, bundle: OutputBundle): { imported: string[]; screens: OutputChunk[] } {
  const loadedAnyway = new Set([entry.fileName, ...entry.imports]);
  const screens: OutputChunk[] = [];
  const pending = [...entry.dynamicImports];
  while (pending.length > 0) {
    const name = pending.shift()!;
    if (loadedAnyway.has(name)) continue;
    loadedAnyway.add(name);
    const chunk = bundle[name];
    if (chunk?.type !== "chunk") continue;
    screens.push(chunk);
    pending.push(...chunk.imports);
  }
  return { imported: entry.imports, screens };
}

/** The entry module of the page `pageName` (pages/NAME.html), if the bundle has it. */
export const pageEntryOf = (bundle: OutputBundle, pageName: string): OutputChunk | undefined =>
  Object.values(bundle).find((file): file is OutputChunk => file.type === "chunk" && file.isEntry && (file.facadeModuleId ?? "").endsWith(`/pages/${pageName}.html`));
