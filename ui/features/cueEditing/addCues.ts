// Preparing new cues: numbers proposed from their neighbours in cue order, positions fitted onto
// the script and ids no existing cue has.
import { compareCuePositions } from "../cues/cueOrder";
import { uniqueId } from "../cues/cueRelations";
import type { CuePosition, CueState } from "../cues/cueTypes";
import { normaliseCuePosition, type PageGeometry } from "./positionNormalisation";
import { incrementCueNumber, proposeCueNumber } from "./numberProposal";

export type CueTemplate = Partial<CueState> & { cueCategory: string };

export interface AddContext {
  cues: readonly CueState[];
  pages: PageGeometry;
  cueScale: number;
  zoom: number;
  independentNumbers: boolean;
}

/** The number for a new cue among the existing ones (of its category when numbering is per category). */
export function numberForNewCue(cues: readonly CueState[], category: string, position: CuePosition | null, independentNumbers: boolean): string {
  const peers = cues.filter((cue) => !independentNumbers || cue.cueCategory === category);
  if (peers.length === 0) return "1";
  if (!position) return incrementCueNumber(peers[peers.length - 1].cueNumber);
  const probe = { cuePosition: position };
  // A cue at the very same place counts as before the new one.
  const after = peers.findIndex((cue) => compareCuePositions(probe, cue) < 0);
  const beforeCue = after === -1 ? peers[peers.length - 1] : after > 0 ? peers[after - 1] : null;
  const afterCue = after === -1 ? null : peers[after];
  return proposeCueNumber({ before: beforeCue?.cueNumber ?? null, after: afterCue?.cueNumber ?? null });
}

/** Complete templates ready for adding, in their given order. */
export function prepareNewCues(templates: readonly CueTemplate[], context: AddContext): CueState[] {
  const taken: { id: string }[] = [...context.cues];
  const placed: CueState[] = [];
  for (const template of templates) {
    const cue = structuredClone(template) as CueState;
    const page = template.cuePosition?.page ?? 1;
    const rough = {
      page,
      x: template.cuePosition?.x ?? 0,
      y: template.cuePosition?.y ?? (context.pages.heights[page - 1] ?? 0) - 25,
    };
    cue.cuePosition = normaliseCuePosition(rough, context.pages, context.cueScale, context.zoom);
    if (!template.cueNumber) {
      // Cues added together number after each other.
      const all = [...context.cues, ...placed].sort(compareCuePositions);
      cue.cueNumber = numberForNewCue(all, cue.cueCategory, cue.cuePosition, context.independentNumbers);
    }
    // Pasted cues come with fresh ids of their own, which their links between them name.
    cue.id = template.id && !taken.some((t) => t.id === template.id) ? template.id : uniqueId(taken);
    taken.push({ id: cue.id });
    placed.push(cue);
  }
  return placed;
}
