import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The acknowledgements page shows the licence file packaged with the program, which lies in the
// project folder above this one.
const project = fileURLToPath(new URL("..", import.meta.url));

export default defineConfig({
  plugins: [react()],
  server: { fs: { allow: [project] } },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["foundation/**/*.test.{ts,tsx}", "features/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // Rendering tests share the machine with the native suites under ctest.
    testTimeout: 30000,
  },
});
