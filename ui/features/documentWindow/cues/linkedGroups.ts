// The linked group of cues: the closure of a set under their {cueId} links, both ways, in the
// show's cue order. Until the show state layer's own helper is merged in, this is its stand-in.
import { isLinkDestination, type Cue } from "../showTypes";

export function linkedGroupOf(cues: readonly Cue[]): (ids: readonly string[]) => string[] {
  const neighbours = new Map<string, string[]>();
  const link = (a: string, b: string) => neighbours.set(a, [...(neighbours.get(a) ?? []), b]);
  for (const cue of cues)
    if (isLinkDestination(cue.cueDestination)) {
      link(cue.id, cue.cueDestination.cueId);
      link(cue.cueDestination.cueId, cue.id);
    }
  return (ids) => {
    const members = new Set<string>();
    const stack = [...ids];
    while (stack.length > 0) {
      const id = stack.pop()!;
      if (members.has(id)) continue;
      members.add(id);
      stack.push(...(neighbours.get(id) ?? []));
    }
    return cues.filter((c) => members.has(c.id)).map((c) => c.id);
  };
}
