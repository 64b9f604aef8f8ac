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
  getMap(name: string): EngineMap;
  getList(name: string): EngineList;
  // The roots with every map and list container marked by its identifier (IdTree).
  getDeepValueWithIds(): Record<string, IdTreeNode>;
  // A map or list container by its identifier.
  editContainer(id: string): EngineMap | EngineList;
  // Told after every change of the state: local commits, imports, checkouts (undo included).
  subscribe(callback: (event: EngineEvent) => void): () => void;
  // Gives the document's memory back to the engine (the test engines have nothing to give).
  free?(): void;
}

export interface EngineEvent {
  by: "local" | "import" | "checkout";
  origin: string;
}

export type ContainerKind = "map" | "list";

export interface EngineMap {
  readonly id: string;
  get(key: string): unknown;
  set(key: string, value: unknown): void;
  setContainer(key: string, kind: ContainerKind): EngineMap | EngineList;
  delete(key: string): void;
}

export interface EngineList {
  readonly id: string;
  get(index: number): unknown;
  insert(index: number, value: unknown): void;
  insertContainer(index: number, kind: ContainerKind): EngineMap | EngineList;
  delete(index: number, length: number): void;
}

// A container with its identifier: ["m", id, {key: node}] or ["l", id, [node]]; a plain list or
// map value is ["v", value]; a scalar stands as itself.
export type IdTreeNode =
  | null
  | boolean
  | number
  | string
  | ["m", string, Record<string, IdTreeNode>]
  | ["l", string, IdTreeNode[]]
  | ["v", unknown];

export interface EngineUndoManager {
  undo(): boolean;
  redo(): boolean;
  canUndo(): boolean;
  canRedo(): boolean;
  // The next local commit begins a step of its own, however soon after the newest it comes.
  closeStep(): void;
  topUndoValue(): unknown;
  free?(): void;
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
