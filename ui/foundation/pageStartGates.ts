// What a page's start-up work waits for. Importing a large show's snapshots and reading them
// into the state stores holds the page's one thread for a second or more; the document window
// lets its script viewer (a frame on the same thread) start opening the PDF first, so that the
// viewer's worker parses the script while the replicas load, and keeps work nobody waits for
// (the undo managers' first read, the first window-geometry report) until its first page is
// drawn. Its libraries are evaluated only once the viewer has the script too (evaluated first,
// they held the viewer's own start back by as long), and its screens once the viewer's worker
// reads it; the stores' first read of the loaded replicas waits while the viewer lays out the
// script's pages. Pages that hold nothing back pass at once.
export type StartGate = "replicaLoads" | "replicaReads" | "backgroundWork" | "libraries" | "screens";

const open = () => Promise.resolve();
const gates: Record<StartGate, () => Promise<void>> = { replicaLoads: open, replicaReads: open, backgroundWork: open, libraries: open, screens: open };

/** Holds `gate` until `ready` settles, or for `atMostMs` at most. */
export function holdUntil(gate: StartGate, ready: Promise<unknown>, atMostMs: number): void {
  const held = new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, atMostMs);
    const release = () => {
      clearTimeout(timer);
      resolve();
    };
    ready.then(release, release);
  });
  gates[gate] = () => held;
}

/** Has `gate` ask `wait` each time it is passed: what holds it may come and go. */
export function holdWhile(gate: StartGate, wait: () => Promise<void>): void {
  gates[gate] = wait;
}

export const startGate = (gate: StartGate): Promise<void> => gates[gate]();
