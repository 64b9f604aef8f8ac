// Which cues the window draws, where their bodies and arrows go and what their page labels say.
import { POINT_TO_PIXEL } from "./geometry";
import type { Cue, DisplayCategory, PagePoint } from "./showTypes";

// Cue bodies and destination labels are mounted only this many pages either side of the
// current page.
export const MOUNTED_PAGE_DISTANCE = 6;
// A window's first drawing holds the pages in view and their neighbours; the others up to
// MOUNTED_PAGE_DISTANCE come a frame later.
export const FIRST_DRAWN_PAGE_DISTANCE = 2;

export function isCueDrawn(cue: Cue, category: DisplayCategory | undefined, currentPage: number, distance = MOUNTED_PAGE_DISTANCE): boolean {
  return (category?.visible ?? true) && Math.abs(cue.cuePosition.page - currentPage) <= distance;
}

// Where a body sits in its page's cue layer (unzoomed pixels): the stored y is the body's
// vertical centre, x its left edge, pulled left as far as needed for the scaled body to stay on
// the page, never past the page's left edge. The stored position itself is never changed here.
export function cueBodyPlacement(
  position: PagePoint,
  pageHeightPoints: number,
  pageWidthPixels: number,
  bodyWidthPixels: number,
  cueScale: number,
): { left: number; top: number } {
  const top = (pageHeightPoints - position.y) * POINT_TO_PIXEL;
  const left = Math.max(0, Math.min(position.x * POINT_TO_PIXEL, pageWidthPixels - bodyWidthPixels * cueScale));
  return { left, top };
}

// Spreads the vertical trunks of different cues' arrows over 90 % to 99 % of the page width.
export function arrowTrunkFraction(cueId: string): number {
  let sum = 0;
  for (let i = 0; i < cueId.length; i += 1) sum += cueId.charCodeAt(i);
  return 0.9 + ((sum * 7) % 10) / 100;
}
export function arrowTrunkX(cueId: string, pageLeft: number, pageWidth: number): number {
  return pageLeft + pageWidth * arrowTrunkFraction(cueId);
}

// The arrow's start beside the body, computed from the stored position so that it does not
// depend on the body being mounted (virtual page box in viewer pixels).
export function arrowSourcePoint(
  position: PagePoint,
  pageHeightPoints: number,
  virtualPage: { left: number; top: number },
  cueScale: number,
  zoom: number,
): { x: number; y: number } {
  return {
    x: virtualPage.left + (position.x * POINT_TO_PIXEL + 3 * cueScale) * zoom + 2,
    y: virtualPage.top + (pageHeightPoints - position.y) * POINT_TO_PIXEL * zoom,
  };
}

// Horizontal to the trunk, along it, then horizontal to the destination.
export function arrowPath(source: { x: number; y: number }, destination: { x: number; y: number }, trunkX: number): string {
  const r = (n: number) => Math.round(n * 100) / 100;
  return `M ${r(source.x)} ${r(source.y)} L ${r(trunkX)} ${r(source.y)} L ${r(trunkX)} ${r(destination.y)} L ${r(destination.x)} ${r(destination.y)}`;
}

// The trunk of an arrow between two cue bodies: halfway, but left of the source's link tab.
export function linkTrunkX(sourceX: number, destinationX: number, tabLeft: number | null): number {
  return Math.min((sourceX + destinationX) / 2, (tabLeft ?? sourceX) - 12);
}

// Black or white, whichever reads better on a category colour.
export function readableText(colour: string): string {
  const match = /^#([0-9a-f]{6})/i.exec(colour);
  if (!match) return "#000000";
  const n = parseInt(match[1], 16);
  const luminance = (0.299 * ((n >> 16) & 255) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255)) / 255;
  return luminance > 0.55 ? "#000000" : "#ffffff";
}

function cut(text: string, length: number): string {
  return text.length > length ? `${text.slice(0, length)}...` : text;
}

export function cueBodyTitle(cue: Cue, category: DisplayCategory): string {
  return `${category.shortHand}-${cut(cue.cueNumber, 20)}`;
}
export function cueBodyNotes(cue: Cue, category: DisplayCategory): string | null {
  if (category.settings.notesHidden || !cue.cueNotes) return null;
  return cut(cue.cueNotes, 100);
}

// One part of a destination label: a cue of the destination's group, in its category colour.
export interface LabelPart {
  cueId: string;
  text: string;
  color: string;
}

export function labelPart(cue: Cue, category: DisplayCategory): LabelPart | null {
  const s = category.settings;
  if (!category.visible || s.hidePageLabel) return null;
  const showCategory = s.pageLabelCategory ?? true;
  const showNumber = s.pageLabelNumber ?? true;
  const number = cut(cue.cueNumber, 20);
  const text = showCategory && showNumber ? `${category.shortHand}-${number}` : showCategory ? category.shortHand : showNumber ? number : null;
  return text === null ? null : { cueId: cue.id, text, color: category.color };
}

// Which cues of a destination's link group have run in performance mode: "1" complete or
// skipped, "0" still to run, "-" hidden (drawn nowhere, so it neither keeps the mark bright nor
// fades it). One character per member, in the group's order.
export function labelDoneKey(group: readonly Cue[], isDone: (cue: Cue) => boolean, isVisible: (cue: Cue) => boolean): string {
  return group.map((c) => (!isVisible(c) ? "-" : isDone(c) ? "1" : "0")).join("");
}

// The mark between a destination and its highlight fades when every visible cue of the group ran.
export const labelMarkFaded = (doneKey: string): boolean => doneKey !== "" && !doneKey.includes("0");

