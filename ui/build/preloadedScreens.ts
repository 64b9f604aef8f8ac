// A page whose entry runs its first steps and only then imports its screens (with the libraries)
// still has the browser fetch and parse those modules from the start: its HTML asks for them
// as it asks for the entry's own imports, and the import later only evaluates them.
import type { OutputBundle, OutputChunk } from "rollup";
import type { HtmlTagDescriptor, Plugin } from "vite";

function screensOf(entry: OutputChunk, bundle: OutputBundle): { scripts: string[]; styles: string[] } {
  const loadedAnyway = new Set([entry.fileName, ...entry.imports]);
  const scripts: string[] = [];
  const styles = new Set<string>();
  const pending = [...entry.dynamicImports];
  while (pending.length > 0) {
    const name = pending.shift()!;
    if (loadedAnyway.has(name)) continue;
    loadedAnyway.add(name);
    const chunk = bundle[name];
    if (chunk?.type !== "chunk") continue;
    scripts.push(name);
    for (const style of chunk.viteMetadata?.importedCss ?? []) styles.add(style);
    pending.push(...chunk.imports);
  }
  return { scripts, styles: [...styles] };
}

/** Preloads, in the HTML of the pages named, what their entry modules import on start. */
export function preloadedScreens(pageNames: string[]): Plugin {
  return {
    name: "wrenfold-preloaded-screens",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, { path, bundle, chunk }) {
        if (!bundle || !chunk || !pageNames.some((name) => path.endsWith(`/${name}.html`))) return [];
        const { scripts, styles } = screensOf(chunk, bundle);
        const tags: HtmlTagDescriptor[] = scripts.map((name) => ({ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${name}` }, injectTo: "head" }));
        for (const name of styles) tags.push({ tag: "link", attrs: { rel: "stylesheet", crossorigin: true, href: `/${name}` }, injectTo: "head" });
        return tags;
      },
    },
  };
}
