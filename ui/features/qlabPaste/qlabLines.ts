// Text copied from a QLab cue list: one cue per line, nine tab-separated fields (number, name,
// notes, pre-wait, action, post-wait, continue mode, target, file). Anything else on the
// clipboard is not QLab text and is skipped line by line.
import { qlabCuePositions, type PasteView } from "./qlabPlacement";
import type { CuePosition } from "../cues/cueTypes";

/** The parts of a cue a QLab line gives; the category and position come later. */
export interface QlabCueDraft {
  cueNumber: string;
  cueDescription: string;
  cueNotes: string;
}

const FIELD_COUNT = 9;
// QLab writes its times as [hh:]mm:ss.fff; only the tail is checked so longer times still pass.
const QLAB_TIME_TAIL = /\d\d:\d\d\.\d\d\d$/;
const CONTINUE_MODES = new Set(["", "auto-continue", "auto-follow"]);

/** The cue a line describes, or null when the line is not a QLab cue row. */
export function parseQlabLine(line: string): QlabCueDraft | null {
  const fields = line.split("\t");
  if (fields.length !== FIELD_COUNT) return null;
  const [number, name, notes, preWait, action, postWait, continueMode, , file] = fields;
  if (![preWait, action, postWait].every((time) => QLAB_TIME_TAIL.test(time))) return null;
  if (!CONTINUE_MODES.has(continueMode)) return null;
  return { cueNumber: number, cueDescription: `${name}: ${file}`, cueNotes: notes };
}

/** Every cue row of the pasted text, in order; lines are split at line feeds only. */
export function parseQlabText(text: string): QlabCueDraft[] {
  return text.split("\n").flatMap((line) => parseQlabLine(line) ?? []);
}

/** The sentence of the paste dialog for a count of waiting cues. */
export function qlabPasteSentence(count: number): string {
  return `Paste ${count} ${count === 1 ? "QLab cue as: " : "QLab cues as: "}`;
}

/** A pasted cue waiting for its category: what its QLab line gives, and where it lands. */
export interface QlabPasteCue extends QlabCueDraft {
  cuePosition: CuePosition;
}

/** The waiting cues of a pasted text (none when no line is a QLab cue row). */
export function qlabPasteCues(text: string, view: PasteView): QlabPasteCue[] {
  const drafts = parseQlabText(text);
  const positions = qlabCuePositions(drafts.length, view);
  return drafts.map((draft, i) => ({ ...draft, cuePosition: positions[i] }));
}
