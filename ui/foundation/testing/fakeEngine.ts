// A small stand-in for the engine module in page unit tests: maps of last-writer-wins values
// whose operations travel as JSON blobs, with version vectors that count each peer's operations.
import type { Engine, EngineDoc, EngineVersionVector } from "../crdt/engine";
import { MemoryTree } from "./memoryTree";

interface Op {
  peer: number;
  counter: number;
  lamport: number;
  root: string;
  key: string | null; // null: the root container is deleted
  value: unknown;
}

const text = new TextEncoder();
const untext = new TextDecoder();
const encodeJson = (value: unknown) => text.encode(JSON.stringify(value));

export class FakeVersionVector implements EngineVersionVector {
  constructor(readonly ends: Map<number, number>) {}
  static decode(bytes: Uint8Array): FakeVersionVector {
    const parsed = JSON.parse(untext.decode(bytes)) as [number, number][];
    if (!Array.isArray(parsed)) throw new Error("not a version vector");
    return new FakeVersionVector(new Map(parsed));
  }
  encode(): Uint8Array {
    return encodeJson([...this.ends].sort((a, b) => a[0] - b[0]));
  }
  compare(other: EngineVersionVector): number | undefined {
    const theirs = (other as FakeVersionVector).ends;
    let less = false;
    let greater = false;
    for (const peer of new Set([...this.ends.keys(), ...theirs.keys()])) {
      const a = this.ends.get(peer) ?? 0;
      const b = theirs.get(peer) ?? 0;
      if (a < b) less = true;
      if (a > b) greater = true;
    }
    if (less && greater) return undefined;
    return less ? -1 : greater ? 1 : 0;
  }
}

let nextPeer = 1;

// Maps of the root "settings"-like kind travel in the updates; the nested containers of
// MemoryTree live in this replica only.
export class FakeDoc extends MemoryTree implements EngineDoc {
  readonly peer = nextPeer++;
  ops: Op[] = [];
  private staged: Op[] = [];
  private subscribers = new Set<(update: Uint8Array) => void>();
  commits: (string | undefined)[] = [];

  private ends(): Map<number, number> {
    const ends = new Map<number, number>();
    for (const op of this.ops) ends.set(op.peer, Math.max(ends.get(op.peer) ?? 0, op.counter + 1));
    return ends;
  }
  private stage(root: string, key: string | null, value: unknown) {
    const counter = (this.ends().get(this.peer) ?? 0) + this.staged.length;
    const lamport = Math.max(0, ...this.ops.map((op) => op.lamport), ...this.staged.map((op) => op.lamport)) + 1;
    this.staged.push({ peer: this.peer, counter, lamport, root, key, value });
  }
  set(root: string, key: string, value: unknown): void {
    this.stage(root, key, value);
  }
  import(bytes: Uint8Array): unknown {
    const parsed = JSON.parse(untext.decode(bytes)) as { ops?: Op[] };
    if (!parsed || !Array.isArray(parsed.ops)) throw new Error("not an update");
    const have = this.ends();
    for (const op of parsed.ops) if (op.counter >= (have.get(op.peer) ?? 0)) this.ops.push(op);
    return { pending: false };
  }
  export(options: { mode: "update"; from?: EngineVersionVector }): Uint8Array {
    const from = (options.from as FakeVersionVector | undefined)?.ends ?? new Map<number, number>();
    const missing = this.ops.filter((op) => op.counter >= (from.get(op.peer) ?? 0));
    return missing.length === 0 ? new Uint8Array() : encodeJson({ ops: missing });
  }
  commit(options?: { origin?: string }): void {
    this.commits.push(options?.origin);
    this.endTreeCommit(options?.origin);
    if (this.staged.length === 0) return;
    const blob = encodeJson({ ops: this.staged });
    this.ops.push(...this.staged);
    this.staged = [];
    for (const subscriber of this.subscribers) subscriber(blob);
  }
  version(): FakeVersionVector {
    return new FakeVersionVector(this.ends());
  }
  value(): Record<string, Record<string, unknown>> {
    const ordered = [...this.ops].sort((a, b) => a.lamport - b.lamport || a.peer - b.peer);
    const roots: Record<string, Record<string, unknown>> = {};
    for (const op of ordered) {
      if (op.key === null) delete roots[op.root];
      else (roots[op.root] ??= {})[op.key] = op.value;
    }
    return roots;
  }
  getShallowValue(): Record<string, unknown> {
    return Object.fromEntries(Object.keys(this.value()).map((root) => [root, `cid:root-${root}:Map`]));
  }
  deleteRootContainer(id: string): void {
    const match = /^cid:root-(.*):Map$/.exec(id);
    if (match) this.stage(match[1], null, null);
  }
  subscribeLocalUpdates(callback: (update: Uint8Array) => void): () => void {
    this.subscribers.add(callback);
    return () => this.subscribers.delete(callback);
  }
  toJSON(): Record<string, unknown> {
    return { ...this.value(), ...this.treeValue() };
  }
}

export const fakeEngine: Engine = { KelmDoc: FakeDoc, VersionVector: FakeVersionVector };
