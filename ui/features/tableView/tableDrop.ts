// Where an add-cue button dragged over the table would put its cue: before or after the row under
// the pointer (by the row's upper or lower half), at the start above the first row or on the
// header, at the end below the last row. The insertion bar shows it while the button is dragged.
// An add key pressed with the pointer over a row puts its cue after that row.
import type { TableTarget } from "./tablePlacement";

export interface RowBand {
  id: string;
  top: number;
  bottom: number;
}

/** The drop target at height `y`, given the header's bottom and the mounted rows (in order). */
export function tableDropTargetAt(y: number, headerBottom: number, rows: readonly RowBand[]): TableTarget {
  if (rows.length === 0) return { position: "end", cueId: null };
  if (y < headerBottom) return { position: "start", cueId: null };
  for (const row of rows) {
    if (y >= row.top && y < row.bottom) return { position: y < (row.top + row.bottom) / 2 ? "before" : "after", cueId: row.id };
  }
  const first = rows[0];
  if (first && y < first.top) return { position: "before", cueId: first.id };
  return { position: "end", cueId: null };
}

/** Where an add key puts its cue for the pointer at height `y`: after the row under it, else as a drop. */
export function tableKeyTargetAt(y: number, headerBottom: number, rows: readonly RowBand[]): TableTarget {
  const under = rows.find((row) => y >= row.top && y < row.bottom);
  return under ? { position: "after", cueId: under.id } : tableDropTargetAt(y, headerBottom, rows);
}

// The header's bottom and the mounted rows in order, when the table lies under a point of the page.
function tableUnder(clientX: number, clientY: number): { headerBottom: number; rows: RowBand[] } | null {
  const table = document.getElementById("TableView");
  const header = document.getElementById("TableViewHeader");
  const view = document.getElementById("TableViewScrollView");
  if (!table || !header || !view) return null;
  const box = table.getBoundingClientRect();
  if (clientX < box.left || clientX > box.right || clientY < box.top || clientY > box.bottom) return null;
  // The row under the pointer is always mounted; below the last one is the list's end.
  const rows = [...view.querySelectorAll<HTMLElement>(".TableViewRow")]
    .map((row) => ({ id: row.id.replace(/^TableViewRow/, ""), index: Number(row.dataset.index), box: row.getBoundingClientRect() }))
    .sort((a, b) => a.index - b.index)
    .map(({ id, box: r }) => ({ id, top: r.top, bottom: r.bottom }));
  return { headerBottom: header.getBoundingClientRect().bottom, rows };
}

/** The drop target under a point of the page, or null when the table is not under it. */
export function tableDropTargetUnder(clientX: number, clientY: number): TableTarget | null {
  const table = tableUnder(clientX, clientY);
  return table && tableDropTargetAt(clientY, table.headerBottom, table.rows);
}

/** Where an add key puts its cue for the pointer at a point of the page, or null off the table. */
export function tableKeyTargetUnder(clientX: number, clientY: number): TableTarget | null {
  const table = tableUnder(clientX, clientY);
  return table && tableKeyTargetAt(clientY, table.headerBottom, table.rows);
}

/** The id of the first table row whose lower half is in view, if the table shows any. */
export function firstVisibleRowId(): string | null {
  const view = document.getElementById("TableViewScrollView");
  if (!view) return null;
  const top = view.getBoundingClientRect().top;
  const rows = [...view.querySelectorAll<HTMLElement>(".TableViewRow")]
    .map((row) => ({ id: row.id.replace(/^TableViewRow/, ""), box: row.getBoundingClientRect() }))
    .filter(({ box }) => box.top + box.height / 2 >= top)
    .sort((a, b) => a.box.top - b.box.top);
  return rows[0]?.id ?? null;
}
