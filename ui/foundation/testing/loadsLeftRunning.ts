// Set-up of every test file: a test that ends while a module it started to import is still
// loading fails, naming the modules. Each test file talks to the runner over a channel of its
// own, closed when the file ends; a load still asking for modules then never gets its answer,
// and a minute later its import rejects in whichever file that worker runs by then, a file that
// has nothing to do with it. A component that imports on first use (a writer, a viewer) does so
// in the page too; its test waits for what that import brings.
import { afterEach, vi } from "vitest";

interface ModuleEntry {
  promise?: Promise<unknown>;
  evaluated?: boolean;
  resolving?: boolean;
}
interface WorkerState {
  config?: { root?: string };
  moduleCache?: Map<string, ModuleEntry>;
}

// The runner's own record of this file's modules: an entry with a promise not yet evaluated is
// loading, a "resolve:" entry is being looked up. Paths are relative to ui/.
export function modulesLoading(): string[] {
  const worker = (globalThis as { __vitest_worker__?: WorkerState }).__vitest_worker__;
  const root = `${worker?.config?.root ?? ""}/`;
  const loading: string[] = [];
  for (const [path, entry] of worker?.moduleCache ?? []) {
    if ((entry.promise && !entry.evaluated) || entry.resolving) loading.push(path.replace(/^resolve:/, "").replace(root, ""));
  }
  return loading;
}

// Taken before any test can install fake timers. An import started by the test's last effects
// registers its load in the next task.
const realSetTimeout = setTimeout;
const nextTask = () => new Promise((resolve) => realSetTimeout(resolve, 0));

afterEach(async () => {
  await nextTask();
  const loading = modulesLoading();
  if (!loading.length) return;
  // Finished while the file's channel is still open, so that it fails here and nowhere else.
  await vi.dynamicImportSettled();
  throw new Error(
    `The test ended while modules it imports were still loading: ${loading.join(", ")}. ` +
      "Wait for what the import brings (or for vi.dynamicImportSettled()) before the test ends.",
  );
});
