// Moves the item at `from` so that it stands at `to`; out-of-range indices change nothing.
export function moveListItem<T>(items: T[], from: number, to: number): void {
  if (!(Number.isInteger(from) && Number.isInteger(to) && from >= 0 && from < items.length && to >= 0 && to <= items.length)) return;
  const [item] = items.splice(from, 1);
  items.splice(Math.min(to, items.length), 0, item);
}
