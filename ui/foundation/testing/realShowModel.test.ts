import { expect, it } from "vitest";
import { loadRealShowModel } from "./realShowModel";

// A module that hooks the process's error events outlives the test file that loaded it, and
// turns a later file's reported error into the death of the whole test worker.
it("loads the show-model module without hooking the process's error events", async () => {
  const { process } = globalThis as unknown as { process: { listenerCount(event: string): number } };
  const events = ["uncaughtException", "unhandledRejection"];
  const before = events.map((event) => process.listenerCount(event));
  await loadRealShowModel();
  expect(events.map((event) => process.listenerCount(event))).toEqual(before);
});
