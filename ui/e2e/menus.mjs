// Choosing an item of a window's native menu bar through the bridge, as the user would: the
// item's id is read from the menu bar the core last set on that window.
export function menuItemId(bridge, label, text) {
  // The window's creation carries its first menu bar; a later "set" replaces it.
  const menus = bridge.seen.filter((r) => (r.kind === "menu" || r.kind === "window") && r.label === label && r.menu);
  const find = (node) => {
    if (Array.isArray(node)) return node.map(find).find(Boolean);
    if (node && typeof node === "object") return node.text === text && node.id ? node.id : find(Object.values(node));
    return undefined;
  };
  return find(menus.at(-1)?.menu) ?? null;
}

// Chooses the item; false when the window's menu bar has no such item.
export function chooseMenuItem(bridge, label, text) {
  const id = menuItemId(bridge, label, text);
  if (id) bridge.toCore({ window: label, menu: id });
  return id !== null;
}
