// Types of kelm_api.cjs.
export declare class VersionVector {
  static decode(bytes: Uint8Array): VersionVector;
  encode(): Uint8Array;
  compare(other: VersionVector): number | undefined;
}
export declare class KelmMap {
  set(key: string, value: unknown): void;
}
export declare class KelmList {
  insert(index: number, value: unknown): void;
  delete(index: number, length: number): void;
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
  topUndoValue(): unknown;
  free(): void;
}
