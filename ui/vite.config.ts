// The web interface's build: one page per window under pages/, their modules, styles and
// images under /assets/ with content-hashed names, the files of public/ at the top level.
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { deflatedAssets } from "./build/deflatedAssets";
import { ownModuleLoad } from "./build/ownModuleLoad";
import { jsLicenses } from "./build/jsLicenses";
import { pdfViewerFiles } from "./build/pdfViewerFiles";
import { preloadedScreens } from "./build/preloadedScreens";
import { compiledOnLoad } from "./build/compiledOnLoad";
import { reachedOnlyBy, staticallyReachedFrom } from "./build/moduleReach";
import { fontLicenceNotice, SYSTEM_FONTS } from "./build/systemFonts";
import { debugPages } from "./build/debugPages";

const ui = fileURLToPath(new URL(".", import.meta.url));
const pages = resolve(ui, "pages");

// The pages windows open, and the mobile build's page; the developer's copies of two of them
// (build/debugPages.ts) are made from their built pages.
// The shared show-model module (script glue and WebAssembly file), which CMake builds with
// Emscripten before it runs this build.
const showModel = process.env.WF_SHOW_MODEL_DIR;
if (!showModel) throw new Error("WF_SHOW_MODEL_DIR must name the folder of the built show-model module");
// The engine's module for the pages (kelm/wasm/web in the same build folder) and its
// JavaScript interface, a CommonJS file of the sources.
const engine = resolve(showModel, "../../kelm/wasm/web");
const engineApi = resolve(ui, "../kelm/wasm/kelm_api.cjs");

// pako's files that its Inflate runs (the packing half stays with the PDF object library).
const PAKO_INFLATE = /\/node_modules\/pako\/lib\/(inflate\.js|utils\/|zlib\/(inflate|inffast|inftrees|adler32|crc32|zstream|gzheader|messages|constants)\.js)/;

// The libraries every page loads, in three modules: React, the component and styling libraries,
// and the rest (the document window evaluates them one by one, in tasks of their own).
const REACT_LIBRARIES = /\/node_modules\/(react|react-dom|scheduler|react-is|use-sync-external-store)\//;
const STYLED_LIBRARIES = /\/node_modules\/(@mui|@emotion|stylis|@popperjs|react-transition-group|hoist-non-react-statics|clsx|@babel\/runtime)\//;

// The manual's page, the one page that reads Markdown and searches its text.
const isManualPage = (entry: string) => entry.endsWith("/pages/documentation.html");
const isDocumentStart = (id: string) => id.endsWith("/ui/features/documentWindow/pageStart.ts");
const isViewerPage = (id: string) => id.endsWith("/ui/features/pdfViewer/viewerPage.ts");

// The PDF viewer page lies where the document window frames it, under /pdfjs/web/.
const entries = ["wrenfold", "welcome", "widgets", "oscLog", "oscLogOut", "collaboration", "documentation", "acknowledgements", "update", "mobile", "pdfjs/web/viewer"];

export default defineConfig({
  root: pages,
  base: "/",
  publicDir: resolve(ui, "public"),
  plugins: [deflatedAssets(), ownModuleLoad(/\/kelm\/wasm\/web\/kelm_wasm_bg\.js$/, "kelm_wasm_bg.wasm"), react(), jsLicenses(fontLicenceNotice), pdfViewerFiles(), preloadedScreens(["wrenfold", "widgets"]), compiledOnLoad(["wrenfold"], "pdfjs/web/viewer"), debugPages(["wrenfold", "welcome"])],
  resolve: { alias: { "@wrenfold/show-model": showModel, "@wrenfold/engine": engine, "@wrenfold/engine-api": engineApi, "@wrenfold/fonts": SYSTEM_FONTS } },
  build: {
    outDir: resolve(ui, "dist"),
    emptyOutDir: true,
    // The shell serves everything from the embedded table: no inline scripts, no data URLs
    // for scripts, nothing fetched from elsewhere.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    // The engine's interface is CommonJS; its Node-only load of the module beside it stays out.
    commonjsOptions: { include: [/node_modules/, /kelm_api\.cjs$/], ignore: ["./kelm_wasm_bg.js"] },
    rollupOptions: {
      input: Object.fromEntries(entries.map((name) => [name.split("/").pop()!, resolve(pages, `${name}.html`)])),
      output: {
        // The libraries (in three, above) and the shared page layer in modules every page loads; the PDF
        // object library (loaded on first use by the pages that rewrite PDFs) in its own, and so
        // the PDF viewer's library (the viewer page's, and the export preview's on first use):
        // the pages compile no viewer and the viewer no interface libraries. Its styles stay
        // with the viewer page, the one page that shows its elements. The
        // document window's first steps, with the page modules they import (none needs a
        // library), are a module of their own, so that the script and the show are asked for and
        // the viewer started before the libraries are evaluated (inside one module a page's
        // imports all run before its own code); the engine's load is one too. The libraries only
        // the manual's page uses (Markdown, text search) are left out of the one every page loads.
        manualChunks: (id, meta) =>
          // The unpacking half of the DEFLATE library, which the engine's load needs at once.
          PAKO_INFLATE.test(id) ? "inflate"
            : /\/node_modules\/(pdf-lib|@pdf-lib|pako)\//.test(id) ? "pdf-lib"
            : id.includes("/node_modules/pdfjs-dist/") ? (id.endsWith(".css") ? undefined : "pdfjs")
            // The loader of modules imported on first use, which the viewer needs too.
            : id.includes("vite/preload-helper") ? "preload"
            : id.includes("/node_modules/") ? (reachedOnlyBy(id, meta, isManualPage) ? "manualLibraries" : REACT_LIBRARIES.test(id) ? "react" : STYLED_LIBRARIES.test(id) ? "mui" : "vendor")
            // The first steps themselves stay in their page's module: every module of a shared
            // one runs in every page that loads it, and in the widgets window's those steps
            // fetched the script and held its replicas 5 s for a viewer it does not have.
            : staticallyReachedFrom(id, meta, isDocumentStart) && !isDocumentStart(id) ? "documentStart"
            : id.endsWith("/ui/foundation/crdt/pageEngine.ts") ? "engine"
            // The few page modules the viewer page imports are a module of their own, out of
            // the shared page layer, whose libraries and page start the viewer's frame would
            // otherwise evaluate (and load the show model for) before it opens the script.
            : id.includes("/ui/foundation/") ? (staticallyReachedFrom(id, meta, isViewerPage) ? "viewerFoundation" : "foundation") : undefined,
      },
    },
  },
});
