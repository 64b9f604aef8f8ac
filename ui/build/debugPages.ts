// The developer's copies of the document and welcome pages, "wrenfoldDebug.html" and
// "welcomeDebug.html": the built page with one classic script first, from the React developer
// tools' server on this machine. No window opens them; the page's content policy refuses that
// script in the program itself, so they load as the pages they copy.
import type { Plugin, Rollup } from "vite";

export const DEVELOPER_TOOLS_SCRIPT = "http://localhost:8097";

export function withDeveloperTools(html: string): string {
  return html.replace(/<head>/i, (head) => `${head}\n    <script src="${DEVELOPER_TOOLS_SCRIPT}"></script>`);
}

export function debugPages(pages: string[]): Plugin {
  return {
    name: "wrenfold-debug-pages",
    apply: "build",
    enforce: "post",
    generateBundle(_options, bundle) {
      for (const page of pages) {
        const built = bundle[`${page}.html`] as Rollup.OutputAsset | undefined;
        if (!built || built.type !== "asset") this.error(`the page ${page}.html was not built`);
        this.emitFile({ type: "asset", fileName: `${page}Debug.html`, source: withDeveloperTools(String(built.source)) });
      }
    },
  };
}
