// The order of cue numbers ("1" < "1.5" < "2" < "10", "1" < "1A"), used by the out-of-order
// warning. Comparison only: proposing and renumbering live with cue editing.

const CUE_NUMBER = /^([^0-9]*)(\d+(?:\.\d+)*)?([a-zA-Z])?/;

interface CueNumberParts {
  prefix: string;
  core: number[];
  letter: number;
}

function cueNumberParts(cueNumber: string): CueNumberParts {
  const match = CUE_NUMBER.exec(cueNumber) ?? ["", "", undefined, undefined];
  const digits = match[2];
  const letter = match[3];
  return {
    prefix: (match[1] ?? "").toLowerCase(),
    core: digits ? digits.split(".").map(Number) : [0],
    // 1 for a to 26 for z, only when the letter directly follows the digits.
    letter: digits && letter ? letter.toLowerCase().charCodeAt(0) - 96 : 0,
  };
}

function sign(difference: number): number {
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

/**
 * Negative when a comes before b, positive after, 0 when equal: the dot-separated integers
 * segment by segment (a missing segment counts as -1), then the prefixes in text order, then the
 * letter after the digits.
 */
export function compareCueNumbers(a: string, b: string): number {
  const pa = cueNumberParts(a);
  const pb = cueNumberParts(b);
  const segments = Math.max(pa.core.length, pb.core.length);
  for (let i = 0; i < segments; i++) {
    const difference = (pa.core[i] ?? -1) - (pb.core[i] ?? -1);
    if (difference !== 0) return sign(difference);
  }
  if (pa.prefix !== pb.prefix) return pa.prefix < pb.prefix ? -1 : 1;
  return sign(pa.letter - pb.letter);
}
