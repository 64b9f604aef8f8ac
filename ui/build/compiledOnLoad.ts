// Chromium's JavaScript engine compiles a function on the page's thread the first time it is
// called, unless the function's module says, in a comment on its first line, that all its
// functions are called on load: it then compiles them while the module streams in, on a thread
// of its own. Opening the document window called a large share of its start modules' functions
// for the first time (the libraries' and the window's first render, the replicas' first read),
// and their compiling held the page's thread for some 170 ms before the script's first page,
// ahead of the viewer's own steps there. The modules the viewer's page loads (its library above
// all) are left as that page has them. Other engines take the comment for a comment.
import type { OutputBundle } from "rollup";
import type { Plugin } from "vite";
import { pageEntryOf, startModulesOf } from "./startModules";

const ALL_CALLED_ON_LOAD = "//# allFunctionsCalledOnLoad\n";

const startFiles = (bundle: OutputBundle, pageName: string, which: "all" | "screens"): string[] => {
  const entry = pageEntryOf(bundle, pageName);
  if (!entry) return [];
  const { imported, screens } = startModulesOf(entry, bundle);
  return [...(which === "all" ? [entry.fileName, ...imported] : []), ...screens.map((screen) => screen.fileName)];
};

/** Marks the modules that the pages named load on start, but those the page `leftTo` loads. */
export function compiledOnLoad(pageNames: string[], leftTo: string): Plugin {
  return {
    name: "wrenfold-compiled-on-load",
    apply: "build",
    generateBundle: {
      order: "post",
      handler(_options, bundle) {
        const left = new Set(startFiles(bundle, leftTo, "all"));
        const marked = new Set(pageNames.flatMap((name) => startFiles(bundle, name, "screens")).filter((fileName) => !left.has(fileName)));
        for (const fileName of marked) {
          const chunk = bundle[fileName];
          if (chunk?.type === "chunk" && !chunk.code.startsWith(ALL_CALLED_ON_LOAD)) chunk.code = ALL_CALLED_ON_LOAD + chunk.code;
        }
      },
    },
  };
}
