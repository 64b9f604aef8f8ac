// Which modules of a build a page reaches: those no page but one reaches, through its static
// imports or those it makes on first use (a library only that page needs then goes into a module
// of its own, which the other pages neither download nor evaluate), and those a page's first
// steps import (kept apart from the libraries, so that those steps run before the libraries are
// evaluated).
import type { ManualChunkMeta } from "rollup";

const reachedByOthers = new WeakMap<ManualChunkMeta["getModuleInfo"], Set<string>>();

function modulesReached(meta: ManualChunkMeta, skippedEntry: (id: string) => boolean): Set<string> {
  const reached = new Set<string>();
  const pending = [...meta.getModuleIds()].filter((id) => meta.getModuleInfo(id)?.isEntry && !skippedEntry(id));
  while (pending.length > 0) {
    const id = pending.pop()!;
    if (reached.has(id)) continue;
    reached.add(id);
    const info = meta.getModuleInfo(id);
    if (info) pending.push(...info.importedIds, ...info.dynamicallyImportedIds);
  }
  return reached;
}

/** Whether `id` is reached from the page entry that `isPage` names and from no other entry. */
export function reachedOnlyBy(id: string, meta: ManualChunkMeta, isPage: (entryId: string) => boolean): boolean {
  let others = reachedByOthers.get(meta.getModuleInfo);
  if (!others) {
    others = modulesReached(meta, isPage);
    reachedByOthers.set(meta.getModuleInfo, others);
  }
  return !others.has(id);
}

// The modules each start reaches, per build (the starts are the config's own functions).
const reachedFromStart = new WeakMap<ManualChunkMeta["getModuleInfo"], Map<(id: string) => boolean, Set<string>>>();

/** Whether `id` is `isStart`'s module or one that module imports, directly or through others. */
export function staticallyReachedFrom(id: string, meta: ManualChunkMeta, isStart: (id: string) => boolean): boolean {
  let byStart = reachedFromStart.get(meta.getModuleInfo);
  if (!byStart) reachedFromStart.set(meta.getModuleInfo, (byStart = new Map()));
  let reached = byStart.get(isStart);
  if (!reached) {
    reached = new Set<string>();
    const pending = [...meta.getModuleIds()].filter(isStart);
    while (pending.length > 0) {
      const next = pending.pop()!;
      if (reached.has(next)) continue;
      reached.add(next);
      pending.push(...(meta.getModuleInfo(next)?.importedIds ?? []));
    }
    byStart.set(isStart, reached);
  }
  return reached.has(id);
}
