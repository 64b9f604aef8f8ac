// The closure of cues under their links, as the document window's layers take it. Its identity
// changes only with what the groups depend on (the cues' ids, their order and their links): the
// memoised cue bodies get their select handler from it, so an edit of one cue's notes must not
// give every body a new one.
import { useMemo } from "react";
import { isCueLink, type CueState } from "./cueTypes";
import { linkedGroupClosure } from "./linkGroups";
import { useStableValue } from "../show/useStableValue";
import { shallowListEqual } from "../show/selectors";

type LinkedCue = Pick<CueState, "id" | "cueDestination">;

/** Each cue's id followed by the id its destination links to ("" for none), in list order. */
export function linkStructure(cues: readonly LinkedCue[]): string[] {
  const out = new Array<string>(cues.length * 2);
  cues.forEach((cue, i) => {
    out[2 * i] = cue.id;
    out[2 * i + 1] = isCueLink(cue.cueDestination) ? cue.cueDestination.cueId : "";
  });
  return out;
}

export function useLinkedGroup(cues: readonly LinkedCue[]): (ids: readonly string[]) => string[] {
  // Read again only when the list is another (a Go renders with the same one).
  const structure = useStableValue(useMemo(() => linkStructure(cues), [cues]), shallowListEqual);
  // The list the structure was first seen in has the current ids, order and links.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => ((list) => (ids: readonly string[]) => linkedGroupClosure(list, ids))(cues), [structure]);
}
