// The named show actions: each one writeShowState, so one commit; without an origin the change
// can be undone.
import type { CueCategory, CueDestination, CueExtension, CueExtensionKind, CueState } from "../cues/cueTypes";
import { isCueLink, isPageDestination } from "../cues/cueTypes";
import { uniqueId } from "../cues/cueRelations";
import { findIn, moveListItem } from "./draftLists";
import { defaultCueCategorySettings, SHOW_TIMER_ID } from "./showDefaults";
import { repairShowReferences } from "./repair";
import { normaliseCuePosition } from "../cueEditing/positionNormalisation";
import type { ShowState } from "./stateTypes";
import {
  applySessionTransform,
  ensureActiveUserSettings,
  getShowState,
  sessionUserKey as sessionUser,
  showModel,
  writeSessionState,
  writeShowState,
} from "./stores";

type Point = { x: number; y: number; page: number };
type PartialCue = Partial<CueState>;

const EXTENSION_KINDS: CueExtensionKind[] = ["flag", "timer", "osc", "clock"];
const REPEATABLE = new Set<CueExtensionKind>(["timer", "osc"]);

export function extensionKind(extension: CueExtension): CueExtensionKind | undefined {
  return EXTENSION_KINDS.find((kind) => kind in (extension as object));
}

// The message a new OSC extension holds: an example, shown as the field's hint.
export const DEFAULT_OSC_SEND_STRING = "/osc/command arg1";

// The default extension of a kind for a show.
export function defaultExtension(kind: CueExtensionKind, state: ShowState, timerId = SHOW_TIMER_ID): CueExtension {
  switch (kind) {
    case "flag":
      return { flag: { flagged: false, note: null } } as CueExtension;
    case "timer":
      return { timer: { command: "start", displayTime: null, timerId } } as CueExtension;
    case "osc":
      return {
        osc: { sendString: DEFAULT_OSC_SEND_STRING, networkDestinationId: state.settings?.networkDestinations?.[0]?.id ?? null },
      } as CueExtension;
    case "clock":
      return { clock: { displayTime: null } } as CueExtension;
  }
}

const findCue = (state: ShowState, id: string) => findIn(state.cues, id);
const findCategory = (state: ShowState, id: string) => findIn(state.cueCategories, id);
// The actions that move or add cues leave the cue list in any order: the show store keeps the
// replica's order and gives the cues sorted by cue order after every write.
const withCue = (id: string, edit: (cue: CueState, state: ShowState) => void) => () =>
  writeShowState((state) => {
    const cue = findCue(state, id);
    if (cue) edit(cue, state);
  });
const withCategory = (id: string, edit: (category: CueCategory, state: ShowState) => void) =>
  writeShowState((state) => {
    const category = findCategory(state, id);
    if (category) edit(category, state);
  });

// Removes cues and takes every link to them away.
function removeCues(state: ShowState, ids: ReadonlySet<string>): void {
  state.cues = state.cues.filter((cue) => !ids.has(cue.id));
  for (const cue of state.cues) {
    if (isCueLink(cue.cueDestination) && ids.has(cue.cueDestination.cueId)) cue.cueDestination = null;
  }
}

function addCues(state: ShowState, cues: PartialCue[]): void {
  const module = showModel();
  const added: CueState[] = [];
  for (const partial of cues) {
    const category = findCategory(state, partial.cueCategory ?? "");
    if (!category) continue;
    const taken = partial.id && !state.cues.some((cue) => cue.id === partial.id) && !added.some((cue) => cue.id === partial.id);
    const cue = {
      cueNumber: "0",
      cueCategory: "",
      cueNotes: "",
      cueDescription: "",
      cueDestination: null,
      cueExtensions: [],
      ignoredWarningTypes: [],
      cueDestinationShape: "none",
      cueDestinationStrikethrough: false,
      ...structuredClone(partial),
      id: taken ? partial.id! : uniqueId([...state.cues, ...added]),
    } as CueState;
    if (!partial.cueExtensions) cue.cueExtensions = category.defaultCueExtensions.map((kind) => defaultExtension(kind, state));
    // The module's error text reaches the caller; nothing of the call is written.
    module?.validate_cue_state(cue);
    added.push(cue);
  }
  state.cues.push(...added);
}

// Session writes made before a show change that removes cues.
function forgetCuesInSession(ids: string[]): void {
  if (!ids.length) return;
  writeSessionState((session) => {
    applySessionTransform(session, "deselectCuesEdit", [ids, sessionUser()]);
  });
  writeSessionState((session) => {
    applySessionTransform(session, "deselectCuesPerformance", [ids, sessionUser()]);
  });
  writeSessionState((session) => {
    applySessionTransform(session, "deleteCueStandbyStates", [ids]);
  });
}

const carry = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export interface PositionDelta {
  cueId: string;
  xDelta?: number;
  positionDelta: number;
  zoomLevel?: number;
  pageHeights: number[];
  pageWidths: number[];
  cueHeight: number;
  moveDestination: boolean;
}

// The viewer's padding between a page's box and its canvas, in pixels.
export const PAGE_PADDING = 9;
const PIXELS_PER_POINT = 1123 / 842;

// Moves a point by the deltas, carrying y over page boundaries, then fits a body of `height`
// pixels (0 for a bare point) onto the page it lands on.
export function movePoint(point: Point, delta: PositionDelta, zoom: number, scale: number, height: number): Point {
  const heights = delta.pageHeights;
  const gap = (PAGE_PADDING + 2) / (zoom * PIXELS_PER_POINT);
  let { x, y, page } = point;
  if (delta.xDelta !== undefined) x += delta.xDelta;
  y += delta.positionDelta;
  const heightOf = (p: number) => heights[p - 1] ?? 0;
  while (page >= 1 && page <= heights.length && y > heightOf(page)) {
    y -= heightOf(page) + gap;
    page -= 1;
  }
  if (page < 1) {
    page = 1;
    y = heightOf(1);
  }
  while (y < 0) {
    page += 1;
    if (page > heights.length) {
      page = heights.length;
      y = 0;
      break;
    }
    y += heightOf(page) + gap;
  }
  x = carry(x, 0, delta.pageWidths[page - 1] ?? x);
  return normaliseCuePosition({ x, y, page }, { heights, widths: delta.pageWidths }, scale, zoom, height);
}

// Clears the times recorded on the cues' extensions of the given kinds (clock, timer).
export function clearRecordedTimes(state: ShowState, kinds: readonly CueExtensionKind[]): void {
  for (const cue of state.cues)
    for (const extension of cue.cueExtensions) {
      const kind = extensionKind(extension);
      if (kind === undefined || !kinds.includes(kind)) continue;
      const data = (extension as Record<string, { displayTime?: unknown }>)[kind];
      if (data.displayTime !== null) data.displayTime = null;
    }
}

export const showActions = {
  // Every timer extension forgets the time it recorded (the stopwatch's "clear all").
  clearRecordedTimerValues: () => writeShowState((state) => clearRecordedTimes(state, ["timer"])),
  addNewCues: (cues: PartialCue[]) => writeShowState((state) => addCues(state, cues)),
  addNewCuesAndShiftPositions: (cues: PartialCue[], shifts: { cueId: string; to: Point }[]) =>
    writeShowState((state) => {
      for (const shift of shifts) {
        const cue = findCue(state, shift.cueId);
        if (cue) cue.cuePosition = { ...shift.to };
      }
      addCues(state, cues);
    }),
  deleteCue: (cueId: string) => writeShowState((state) => removeCues(state, new Set([cueId]))),
  deleteCues: (cueIds: string[]) => writeShowState((state) => removeCues(state, new Set(cueIds))),
  updateCueNumber: (cueId: string, number: string) => withCue(cueId, (cue) => void (cue.cueNumber = number))(),
  updateCueNumbers: (cueIds: string[], numbers: string[]) =>
    writeShowState((state) => {
      cueIds.forEach((id, i) => {
        const cue = findCue(state, id);
        if (cue && numbers[i]) cue.cueNumber = numbers[i];
      });
    }),
  updateCueNote: (cueId: string, text: string) => withCue(cueId, (cue) => void (cue.cueNotes = text))(),
  updateCueDescription: (cueId: string, text: string) => withCue(cueId, (cue) => void (cue.cueDescription = text))(),
  updateCuePosition: (cueId: string, y: number, maxY: number) =>
    withCue(cueId, (cue, state) => {
      cue.cuePosition.y = carry(y, 0, maxY);
    })(),
  updateCueArrowPosition: (cueId: string, point: Point | null) =>
    withCue(cueId, (cue) => void (cue.cueDestination = point ? ({ pagePosition: point, highlightPosition: null } as CueDestination) : null))(),
  updateCueDestination: (cueId: string, destination: CueDestination | null) =>
    withCue(cueId, (cue) => void (cue.cueDestination = destination))(),
  updateCueHighlightPosition: (cueId: string, point: Point | null) =>
    withCue(cueId, (cue) => {
      if (isPageDestination(cue.cueDestination)) cue.cueDestination.highlightPosition = point;
    })(),
  updateCueDestinationAndHighlightPosition: (cueId: string, point: Point, highlight: Point | null) =>
    withCue(cueId, (cue) => void (cue.cueDestination = { pagePosition: point, highlightPosition: highlight } as CueDestination))(),
  updateCueDestinationShape: (cueId: string, shape: string) =>
    withCue(cueId, (cue) => void (cue.cueDestinationShape = shape === "circle" ? "circle" : "none"))(),
  cycleCueDestinationShape: (cueId: string) =>
    withCue(cueId, (cue) => void (cue.cueDestinationShape = cue.cueDestinationShape === "circle" ? "none" : "circle"))(),
  updateCueDestinationStrikethrough: (cueId: string, flag: boolean) =>
    withCue(cueId, (cue) => void (cue.cueDestinationStrikethrough = flag))(),
  toggleCueDestinationStrikethrough: (cueId: string) =>
    withCue(cueId, (cue) => void (cue.cueDestinationStrikethrough = !cue.cueDestinationStrikethrough))(),
  clearCueDestination: (cueId: string) =>
    withCue(cueId, (cue) => {
      cue.cueDestination = null;
      cue.cueDestinationShape = "none";
      cue.cueDestinationStrikethrough = false;
    })(),
  migrateCuePositions: (moves: { id: string; cuePosition?: Point; pagePosition?: Point | null; pagePosition2?: Point | null }[]) =>
    writeShowState((state) => {
      for (const move of moves) {
        const cue = findCue(state, move.id);
        if (!cue) continue;
        if (move.cuePosition) cue.cuePosition = { ...move.cuePosition };
        if (isPageDestination(cue.cueDestination) && "pagePosition" in move) {
          cue.cueDestination = move.pagePosition
            ? ({ pagePosition: move.pagePosition, highlightPosition: move.pagePosition2 ?? null } as CueDestination)
            : null;
        }
      }
    }),
  updateCuePositionsByDeltas: (deltas: PositionDelta[]) =>
    writeShowState((state) => {
      const user = ensureActiveUserSettings(state);
      const scale = state.settings.cueScale > 0 ? state.settings.cueScale : 1;
      for (const delta of deltas) {
        const cue = findCue(state, delta.cueId);
        if (!cue) continue;
        const zoom = delta.zoomLevel || user.viewSettings.zoomLevel || 1;
        cue.cuePosition = movePoint(cue.cuePosition as Point, delta, zoom, scale, delta.cueHeight);
        if (delta.moveDestination && isPageDestination(cue.cueDestination)) {
          cue.cueDestination = { pagePosition: movePoint(cue.cueDestination.pagePosition as Point, delta, zoom, 1, 0), highlightPosition: null } as CueDestination;
        }
      }
    }),
  sanitizeCueGeometry: (fixes: { cueId: string; cuePosition?: Point; cueDestination?: CueDestination | null }[]) => {
    if (!fixes.length) return;
    writeShowState(
      (state) => {
        for (const fix of fixes) {
          const cue = findCue(state, fix.cueId);
          if (!cue) continue;
          if (fix.cuePosition) cue.cuePosition = { ...fix.cuePosition };
          if ("cueDestination" in fix) cue.cueDestination = fix.cueDestination ?? null;
        }
      },
      { origin: "exclude-undo:cueGeometry:sanitize" },
    );
  },
  setCueExtensionData: (cueId: string, extension: CueExtension, index = 0) =>
    withCue(cueId, (cue) => {
      const kind = extensionKind(extension);
      const ofKind = cue.cueExtensions.map((e, i) => [e, i] as const).filter(([e]) => extensionKind(e) === kind);
      if (ofKind[index]) cue.cueExtensions[ofKind[index][1]] = extension;
      else if (!ofKind.length) cue.cueExtensions.push(extension);
    })(),
  setCueTimerId: (cueIds: string[], timerId: string, index = 0) =>
    writeShowState((state) => {
      for (const id of cueIds) {
        const cue = findCue(state, id);
        if (!cue) continue;
        const timers = cue.cueExtensions.filter((e) => extensionKind(e) === "timer") as { timer: { timerId: string } }[];
        const target = timers[index];
        if (target && !timers.some((t) => t !== target && t.timer.timerId === timerId)) target.timer.timerId = timerId;
      }
    }),
  setCueOscNetworkDestinationId: (cueId: string, destinationId: string | null) =>
    withCue(cueId, (cue) => {
      for (const e of cue.cueExtensions) if (extensionKind(e) === "osc") (e as { osc: { networkDestinationId: unknown } }).osc.networkDestinationId = destinationId;
    })(),
  addCueExtensionData: (cueIds: string[], kind: CueExtensionKind) =>
    writeShowState((state) => {
      for (const id of cueIds) {
        const cue = findCue(state, id);
        if (!cue) continue;
        const has = cue.cueExtensions.filter((e) => extensionKind(e) === kind);
        if (kind === "timer") {
          const used = new Set(has.map((e) => (e as { timer: { timerId: string } }).timer.timerId));
          const free = state.settings.timers.find((timer) => !used.has(timer.id));
          if (free) cue.cueExtensions.push(defaultExtension("timer", state, free.id));
        } else if (REPEATABLE.has(kind) || !has.length) {
          cue.cueExtensions.push(defaultExtension(kind, state));
        }
      }
    }),
  removeCueExtensionData: (cueId: string, kind: CueExtensionKind, index?: number) =>
    withCue(cueId, (cue) => {
      const positions = cue.cueExtensions.map((e, i) => [e, i] as const).filter(([e]) => extensionKind(e) === kind);
      const chosen = positions[index ?? positions.length - 1];
      if (chosen) cue.cueExtensions.splice(chosen[1], 1);
    })(),
  updateCueCategoryName: (categoryId: string, text: string) => withCategory(categoryId, (c) => void (c.fullName = text)),
  addCueCategory: (partial: Partial<CueCategory> = {}) =>
    writeShowState((state) => {
      const id = uniqueId(state.cueCategories);
      state.cueCategories.push({
        id,
        fullName: partial.fullName || "New Category",
        shortHand: (partial.shortHand || "NC").slice(0, 6),
        color: partial.color || "#000000",
        settings: partial.settings ?? (defaultCueCategorySettings(showModel()) as unknown as CueCategory["settings"]),
        defaultCueExtensions: partial.defaultCueExtensions ?? ["flag"],
      });
      for (const user of Object.values(state.userSettingsByUsername)) {
        user.viewSettings ??= {} as never;
        (user.viewSettings.cueCategoryVisibility ??= {})[id] = "visible";
      }
    }),
  setCueCategoryVisibility: (categoryId: string, visibility: string) =>
    withCategory(categoryId, (_category, state) => {
      const user = ensureActiveUserSettings(state);
      (user.viewSettings.cueCategoryVisibility ??= {})[categoryId] = visibility;
    }),
  updateCueCategoryColor: (categoryId: string, color: string) => withCategory(categoryId, (c) => void (c.color = color)),
  updateCueCategorySettings: (categoryId: string, settings: CueCategory["settings"]) =>
    withCategory(categoryId, (c) => void (c.settings = structuredClone(settings))),
  updateCueCategory: (cueId: string, categoryId: string) =>
    withCue(cueId, (cue, state) => {
      if (findCategory(state, categoryId)) cue.cueCategory = categoryId;
    })(),
  updateCueCategories: (cueIds: string[], categoryId: string) =>
    writeShowState((state) => {
      if (!findCategory(state, categoryId)) return;
      for (const id of cueIds) {
        const cue = findCue(state, id);
        if (cue) cue.cueCategory = categoryId;
      }
    }),
  deleteCueCategory: (categoryId: string) => {
    const ids = currentCueIds((cue) => cue.cueCategory === categoryId);
    forgetCuesInSession(ids);
    writeShowState((state) => {
      if (!findCategory(state, categoryId)) return;
      removeCues(state, new Set(state.cues.filter((cue) => cue.cueCategory === categoryId).map((cue) => cue.id)));
      state.cueCategories = state.cueCategories.filter((c) => c.id !== categoryId);
      for (const user of Object.values(state.userSettingsByUsername)) delete user.viewSettings?.cueCategoryVisibility?.[categoryId];
    });
  },
  setCueCategoryExtension: (categoryId: string, kind: CueExtensionKind, enabled: boolean) =>
    withCategory(categoryId, (c) => {
      const has = c.defaultCueExtensions.includes(kind);
      if (enabled && !has) c.defaultCueExtensions.push(kind);
      if (!enabled && has) c.defaultCueExtensions = c.defaultCueExtensions.filter((k) => k !== kind);
    }),
  updateCueCategoryShortName: (categoryId: string, text: string) => withCategory(categoryId, (c) => void (c.shortHand = text.slice(0, 6))),
  moveCueCategoryPosition: (from: number, to: number) => writeShowState((state) => moveListItem(state.cueCategories, from, to)),
  moveCuesAfterPage: (pageCount: number) =>
    writeShowState((state) => {
      const clampPoint = (p: Point | null | undefined) => (p && p.page > pageCount ? { ...p, page: pageCount } : p);
      for (const cue of state.cues) {
        const beyond = cue.cuePosition.page > pageCount;
        const destination = isPageDestination(cue.cueDestination) ? cue.cueDestination : null;
        if (beyond) {
          cue.cuePosition.page = pageCount;
          if (destination) {
            destination.pagePosition = clampPoint(destination.pagePosition as Point)!;
            if (destination.highlightPosition) destination.highlightPosition = clampPoint(destination.highlightPosition as Point)!;
          }
        } else if (destination && (destination.pagePosition as Point).page > pageCount) {
          cue.cueDestination = null;
        }
      }
    }),
  deleteCuesAfterPage: (pageCount: number) => {
    const ids = currentCueIds((cue) => cue.cuePosition.page > pageCount);
    forgetCuesInSession(ids);
    writeShowState((state) => {
      const removed = new Set(state.cues.filter((cue) => cue.cuePosition.page > pageCount).map((cue) => cue.id));
      removeCues(state, removed);
      for (const cue of state.cues) {
        if (isPageDestination(cue.cueDestination) && (cue.cueDestination.pagePosition as Point).page > pageCount) cue.cueDestination = null;
      }
    });
  },
  applyMerge: (merged: Pick<ShowState, "cues" | "cueCategories" | "userSettingsByUsername" | "settings">) => {
    writeShowState((state) => {
      state.cues = structuredClone(merged.cues);
      state.cueCategories = structuredClone(merged.cueCategories);
      state.userSettingsByUsername = structuredClone(merged.userSettingsByUsername);
      state.settings = structuredClone(merged.settings);
      ensureActiveUserSettings(state);
      repairShowReferences(state);
    });
    const valid = merged.cues.map((cue) => cue.id);
    writeSessionState((session) => applySessionTransform(session, "pruneCueReferences", [valid]));
  },
};

function currentCueIds(filter: (cue: CueState) => boolean): string[] {
  return getShowState().cues.filter(filter).map((cue) => cue.id);
}
