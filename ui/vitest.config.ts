import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    globals: true,
    include: ["foundation/**/*.test.{ts,tsx}", "features/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // Rendering tests share the machine with the native suites under ctest.
    testTimeout: 30000,
  },
});
