import react from "@vitejs/plugin-react";
import { configDefaults, defineConfig } from "vitest/config";

// The logic tests that still need a document: the page's bridge and window events live on
// `window`, the PDF code reads the DOM's file types, and the store tables run the pages' startup.
// Every rendering test (.tsx) needs one too; all other files run without, as setting up a
// document for each file costs more than most of them take to run.
const DOCUMENT_LOGIC_TESTS = [
  "features/appBar/windowEvents.test.ts",
  "features/documentWindow/reset/resetShow.test.ts",
  "features/documentWindow/scriptPdf.test.ts",
  "features/exports/pdfExport/pdfExport.test.ts",
  "features/pdfImport/storeModalHost.test.ts",
  "features/show/showStores.test.ts",
  "features/show/userSettingsActions.test.ts",
  "features/widgets/widgetCommands.test.ts",
  "foundation/appInvoke.test.ts",
  "foundation/coreEvents.test.ts",
  "foundation/crdt/windowCrdtSync.test.ts",
  "foundation/frontendLogger.test.ts",
  "foundation/platform.test.ts",
];
const FOLDERS = ["foundation", "features"];

export default defineConfig({
  plugins: [react()],
  test: {
    globals: true,
    restoreMocks: true,
    // Rendering tests share the machine with the native suites under ctest.
    testTimeout: 30000,
    projects: [
      {
        extends: true,
        test: {
          name: "document",
          environment: "jsdom",
          include: [...FOLDERS.map((folder) => `${folder}/**/*.test.tsx`), ...DOCUMENT_LOGIC_TESTS],
        },
      },
      {
        extends: true,
        test: {
          name: "logic",
          environment: "node",
          include: FOLDERS.map((folder) => `${folder}/**/*.test.ts`),
          exclude: [...configDefaults.exclude, ...DOCUMENT_LOGIC_TESTS],
        },
      },
    ],
  },
});
