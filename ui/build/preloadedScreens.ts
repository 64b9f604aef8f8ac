// A page whose entry runs its first steps and only then imports its screens (with the libraries)
// still has the browser fetch and parse those modules from the start: its HTML asks for them
// as it asks for the entry's own imports, and the import later only evaluates them.
import type { HtmlTagDescriptor, Plugin } from "vite";
import { startModulesOf } from "./startModules";

/** Preloads, in the HTML of the pages named, what their entry modules import on start. */
export function preloadedScreens(pageNames: string[]): Plugin {
  return {
    name: "wrenfold-preloaded-screens",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, { path, bundle, chunk }) {
        if (!bundle || !chunk || !pageNames.some((name) => path.endsWith(`/${name}.html`))) return [];
        const { screens } = startModulesOf(chunk, bundle);
        const styles = new Set(screens.flatMap((screen) => [...(screen.viteMetadata?.importedCss ?? [])]));
        const tags: HtmlTagDescriptor[] = screens.map((screen) => ({ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${screen.fileName}` }, injectTo: "head" }));
        for (const name of styles) tags.push({ tag: "link", attrs: { rel: "stylesheet", crossorigin: true, href: `/${name}` }, injectTo: "head" });
        return tags;
      },
    },
  };
}
