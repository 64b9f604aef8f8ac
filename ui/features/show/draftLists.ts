// Lookups and moves in the lists of a working state.
import { isDraft, original } from "immer";

// Moves the item at `from` so that it stands at `to`; out-of-range indices change nothing.
export function moveListItem<T>(items: T[], from: number, to: number): void {
  if (!(Number.isInteger(from) && Number.isInteger(to) && from >= 0 && from < items.length && to >= 0 && to <= items.length)) return;
  const [item] = items.splice(from, 1);
  items.splice(Math.min(to, items.length), 0, item);
}

// Looks an item up in the state the draft was made from, so that only the found item becomes a
// draft (a search through the draft would make one of every item it passes).
export function findIn<T extends { id: string }>(items: T[], id: string): T | undefined {
  const plain = isDraft(items) ? (original(items as unknown as object) as T[]) : items;
  const index = plain.findIndex((item) => item.id === id);
  return index < 0 ? undefined : items[index];
}
