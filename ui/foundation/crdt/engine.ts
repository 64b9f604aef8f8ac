// What the window replicas use of the engine's WebAssembly module (kelm_api.cjs).
export interface EngineVersionVector {
  encode(): Uint8Array;
  // Negative, 0, positive, or undefined when the versions are concurrent.
  compare(other: EngineVersionVector): number | undefined;
}

export interface EngineDoc {
  import(bytes: Uint8Array): unknown;
  export(options: { mode: "update"; from?: EngineVersionVector }): Uint8Array;
  commit(options?: { origin?: string }): void;
  version(): EngineVersionVector;
  getShallowValue(): Record<string, unknown>;
  deleteRootContainer(id: string): void;
  subscribeLocalUpdates(callback: (update: Uint8Array) => void): () => void;
  // The root containers by name with every child resolved.
  toJSON(): Record<string, unknown>;
  getList(name: string): { insert(index: number, value: unknown): void };
}

export interface EngineUndoManager {
  undo(): boolean;
  redo(): boolean;
  canUndo(): boolean;
  canRedo(): boolean;
  topUndoValue(): unknown;
}

export interface UndoManagerOptions {
  maxUndoSteps: number;
  mergeInterval: number;
  excludeOriginPrefixes: string[];
  onPush?: (isUndo: boolean) => { value?: unknown } | undefined;
  onPop?: (isUndo: boolean, value: unknown) => void;
}

export interface Engine {
  KelmDoc: new () => EngineDoc;
  VersionVector: { decode(bytes: Uint8Array): EngineVersionVector };
  UndoManager?: new (doc: EngineDoc, options: UndoManagerOptions) => EngineUndoManager;
}

export type DocKind = "show" | "session";
export const DOC_KINDS: readonly DocKind[] = ["show", "session"];

// Byte arrays cross the IPC bridge as JSON arrays of numbers.
export function bytesToJson(bytes: Uint8Array): number[] {
  return Array.from(bytes);
}
export function jsonToBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  return Array.isArray(value) ? Uint8Array.from(value as number[]) : new Uint8Array();
}
