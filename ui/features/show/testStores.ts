// Stores on in-memory replicas with the real show-model module, for the action tables.
import { MemoryTree } from "../../foundation/testing/memoryTree";
import { loadRealShowModel } from "../../foundation/testing/realShowModel";
import type { SrcCommonModule } from "../../foundation/srcCommonModule";
import { insertValue } from "../../foundation/crdt/containerValues";
import type { MirrorDoc } from "./stateMirror";
import { initialShowState } from "./showDefaults";
import { createStateStores } from "./stores";

export interface TestStores {
  show: MemoryTree;
  session: MemoryTree;
  setUser(name: string | null): void;
}

let module: SrcCommonModule | null = null;
export async function showModelForTests(): Promise<SrcCommonModule> {
  return (module ??= await loadRealShowModel());
}

// Fresh stores; `content` is written into the show replica first, as a snapshot would bring it.
export async function createTestStores(fill?: (show: MemoryTree) => void): Promise<TestStores> {
  const model = await showModelForTests();
  const show = new MemoryTree();
  const session = new MemoryTree();
  fill?.(show);
  show.commit({ origin: "initial-load:show" });
  let user: string | null = null;
  createStateStores({
    showDoc: () => show as unknown as MirrorDoc,
    sessionDoc: () => session as unknown as MirrorDoc,
    showModel: () => model,
    cachedUsername: () => user,
  });
  return { show, session, setUser: (name) => void (user = name) };
}

// A show's roots written into a replica.
export function writeShow(doc: MemoryTree, show: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(show)) {
    if (Array.isArray(value)) {
      const list = doc.getList(key);
      value.forEach((item, i) => insertValue(list, i, item));
    } else {
      const map = doc.getMap(key);
      for (const [k, v] of Object.entries(value as Record<string, unknown>)) insertValue(map, k, v);
    }
  }
}

// Fresh stores holding a show of one lighting cue on page 1, with the default categories.
export async function createOneCueStores(cue: { id: string; cueNumber?: string; cueNotes?: string }): Promise<TestStores> {
  const model = await showModelForTests();
  const { settings } = initialShowState(model);
  const categories = model.get_default_cue_categories() as { id: string }[];
  const whole = { cueNumber: "1", cueCategory: categories[0].id, cueNotes: "", cueDescription: "", cuePosition: { x: 100, y: 500, page: 1 }, cueDestination: null, cueExtensions: [], ignoredWarningTypes: [], cueDestinationShape: "none", cueDestinationStrikethrough: false, ...cue };
  return createTestStores((doc) => writeShow(doc, { cues: [whole], cueCategories: categories, settings }));
}
