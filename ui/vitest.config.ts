import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { SYSTEM_FONTS } from "./build/systemFonts";

// Rendering tests (.tsx) run in a document; the other files run without one, as setting up a
// document for each file costs more than most of them take to run. A logic test that needs
// `window` (the page's bridge, window events, the DOM's file types) says so in its first line:
// `// @vitest-environment jsdom`.
//
// The acknowledgements page shows the licence file packaged with the program, which lies in the
// project folder above this one.
const project = fileURLToPath(new URL("..", import.meta.url));
const FOLDERS = ["foundation", "features"];

export default defineConfig({
  plugins: [react()],
  resolve: { alias: { "@wrenfold/fonts": SYSTEM_FONTS } },
  server: { fs: { allow: [project, SYSTEM_FONTS] } },
  test: {
    // Each test file runs in a fresh VM context of a long-lived worker thread: its modules and
    // globals are its own, as with a process per file, but the workers and their module cache
    // are set up once (a whole run took a fifth of the time it took with a process per file).
    pool: "vmThreads",
    globals: true,
    restoreMocks: true,
    // Fails a test that ends with a module import still loading (the file says why).
    setupFiles: ["foundation/testing/loadsLeftRunning.ts"],
    // Rendering tests share the machine with the native suites under ctest.
    testTimeout: 30000,
    hookTimeout: 30000,
    projects: [
      {
        extends: true,
        test: {
          name: "document",
          environment: "jsdom",
          include: FOLDERS.map((folder) => `${folder}/**/*.test.tsx`),
        },
      },
      {
        extends: true,
        test: {
          name: "logic",
          environment: "node",
          include: FOLDERS.map((folder) => `${folder}/**/*.test.ts`),
        },
      },
    ],
  },
});
