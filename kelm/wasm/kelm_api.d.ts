// Types of kelm_api.cjs.
export declare class VersionVector {
  static decode(bytes: Uint8Array): VersionVector;
  encode(): Uint8Array;
  compare(other: VersionVector): number | undefined;
}
export type CursorSide = 'before' | 'after' | 'end';
export declare class Cursor {
  static decode(bytes: Uint8Array): Cursor;
  encode(): Uint8Array;
  containerId(): string;
  side(): CursorSide;
}
export declare class KelmMap {
  readonly id: string;
  get(key: string): unknown;
  set(key: string, value: unknown): void;
  setContainer(key: string, kind: 'map' | 'list'): KelmMap | KelmList;
  delete(key: string): void;
}
export declare class KelmList {
  readonly id: string;
  getCursor(pos: number, side?: CursorSide): Cursor;
  get(index: number): unknown;
  insert(index: number, value: unknown): void;
  insertContainer(index: number, kind: 'map' | 'list'): KelmMap | KelmList;
  delete(index: number, length: number): void;
}
export declare class KelmText {
  readonly id: string;
  getCursor(pos: number, side?: CursorSide): Cursor;
  readonly length: number;
  insert(pos: number, text: string): void;
  delete(pos: number, length: number): void;
  toString(): string;
}
export declare class KelmCounter {
  readonly id: string;
  readonly value: number;
  increment(delta: number): void;
  decrement(delta: number): void;
}
export declare class KelmMovableList {
  readonly id: string;
  getCursor(pos: number, side?: CursorSide): Cursor;
  readonly length: number;
  insert(index: number, value: unknown): void;
  set(index: number, value: unknown): void;
  move(from: number, to: number): void;
  delete(index: number, length: number): void;
  get(index: number): unknown;
  toArray(): unknown[];
}
export declare class KelmTree {
  readonly id: string;
  createNode(parent?: KelmTreeNode, index?: number): KelmTreeNode;
  move(node: KelmTreeNode, parent?: KelmTreeNode, index?: number): void;
  delete(node: KelmTreeNode): void;
  roots(): KelmTreeNode[];
  getNodeByID(id: string): KelmTreeNode;
  toJSON(): unknown;
}
export declare class KelmTreeNode {
  readonly id: string;
  readonly data: KelmMap;
  createNode(index?: number): KelmTreeNode;
  move(parent?: KelmTreeNode, index?: number): void;
  parent(): KelmTreeNode | undefined | null;
  children(): KelmTreeNode[];
}
export interface EphemeralStoreEvent {
  by: 'local' | 'import' | 'timeout';
  added: string[];
  updated: string[];
  removed: string[];
}
export declare class EphemeralStoreWasm {
  constructor(timeout?: number, now?: () => number);
  set(key: string, value: unknown): void;
  delete(key: string): void;
  get(key: string): unknown;
  getAllStates(): Record<string, unknown>;
  keys(): string[];
  encode(key: string): Uint8Array;
  encodeAll(): Uint8Array;
  apply(bytes: Uint8Array): EphemeralStoreEvent;
  removeOutdated(): string[];
  subscribe(callback: (event: EphemeralStoreEvent) => void): () => void;
  subscribeLocalUpdates(callback: (bytes: Uint8Array) => void): () => void;
}
export declare class AwarenessWasm {
  constructor(peer: string | number | bigint, timeout?: number, now?: () => number);
  peer(): string;
  setLocalState(state: unknown): void;
  getLocalState(): unknown;
  getAllStates(): Record<string, unknown>;
  peers(): string[];
  readonly length: number;
  isEmpty(): boolean;
  encode(peers: (string | number | bigint)[]): Uint8Array;
  encodeAll(): Uint8Array;
  apply(bytes: Uint8Array): { updated: string[]; added: string[] };
  removeOutdated(): string[];
}
export declare function isValidContainerId(text: string): boolean;
// The engine's version, the program's.
export declare function KELM_VERSION(): string;
export declare function encodeFrontiers(frontiers: { peer: string | number; counter: number }[]): Uint8Array;
export declare function decodeFrontiers(bytes: Uint8Array): { peer: string; counter: number }[];
// What a blob holds, read without importing it: its kind; per peer the first counter of its
// changes and the end of the last; the changes it stands on but lacks (none for a whole
// history); its change count; the least and greatest change times (seconds, 0 with none).
export interface ImportBlobMeta {
  mode: 'snapshot' | 'shallow-snapshot' | 'updates';
  partialStartVersionVector: VersionVector;
  partialEndVersionVector: VersionVector;
  startFrontiers: { peer: string; counter: number }[];
  changeNum: number;
  startTimestamp: number;
  endTimestamp: number;
}
export declare function decodeImportBlobMeta(bytes: Uint8Array): ImportBlobMeta;
// The engine's diagnostics on the console while on (errors, warnings, information); off drops them.
export declare function setDebug(on?: boolean): void;
export declare function getGlobalMemoryBudget(): number;
export declare function setGlobalMemoryBudget(bytes: number): void;
export declare function globalMemoryStats(): { budget: number; documents: number; stateBytes: number; documentBytes: number[] };
export declare function reclaimGlobalMemory(): number;
export declare function tryReclaimGlobalToBudget(): boolean;
export declare class ChangeModifier {
  setMessage(message: string): void;
  setTimestamp(seconds: number): void;
}
export declare class KelmDoc {
  constructor();
  import(bytes: Uint8Array): { pending: boolean };
  export(options: { mode: 'update'; from?: VersionVector } | { mode: 'snapshot' }): Uint8Array;
  commit(options?: { origin?: string }): void;
  version(): VersionVector;
  getShallowValue(): Record<string, unknown>;
  toJSON(): Record<string, unknown>;
  deleteRootContainer(id: string): void;
  subscribeLocalUpdates(callback: (update: Uint8Array) => void): () => void;
  getMap(name: string): KelmMap;
  getList(name: string): KelmList;
  getText(name: string): KelmText;
  getCounter(name: string): KelmCounter;
  getMovableList(name: string): KelmMovableList;
  getTree(name: string): KelmTree;
  getCursorPos(cursor: Cursor): { pos: number; deleted: boolean };
  // Maps as ["m", id, {key: node}] (keys in byte order), lists as ["l", id, [node]], plain lists and
  // maps as ["v", value]; roots by name.
  getDeepValueWithIds(): Record<string, unknown>;
  editContainer(id: string): KelmMap | KelmList | KelmText | KelmCounter | KelmMovableList | KelmTree;
  subscribePreCommit(callback: (notice: { changeMeta: { peer: string; counter: number; timestamp: number; message: string | null; length: number; lamport: number }; origin: string; modifier: ChangeModifier }) => void): () => void;
  subscribe(callback: (event: { by: 'local' | 'import' | 'checkout'; origin: string }) => void): () => void;
  free(): void;
}
export interface UndoManagerOptions {
  maxUndoSteps?: number;
  mergeInterval?: number;
  excludeOriginPrefixes?: string[];
  onPush?: (isUndo: boolean) => { value?: unknown; cursors?: unknown[] } | undefined;
  onPop?: (isUndo: boolean, value: unknown) => void;
}
export declare class UndoManager {
  constructor(doc: KelmDoc, options?: UndoManagerOptions);
  undo(): boolean;
  redo(): boolean;
  canUndo(): boolean;
  canRedo(): boolean;
  closeStep(): void;
  topUndoValue(): unknown;
  free(): void;
}
