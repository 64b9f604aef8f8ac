import { expect, it } from "vitest";
import { modulesLoading } from "./loadsLeftRunning";

// The set-up's guard reads the runner's record of the file's modules; a runner that keeps it
// otherwise would leave the guard blind.
it("sees an import still loading, and nothing once it has loaded", async () => {
  const loading = import("../textFields");
  expect(modulesLoading().join(" ")).toMatch(/textFields/);
  await loading;
  expect(modulesLoading()).toEqual([]);
});
