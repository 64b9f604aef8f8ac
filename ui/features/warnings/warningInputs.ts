// Whether two cue lists give the detectors the same input: the fields they read are the same
// values (compared by identity, as the stores keep the parts of a cue an edit did not touch). A
// notes keystroke then asks for no new check.
import type { CueState } from "../cues/cueTypes";

const READ: readonly (keyof CueState)[] = ["id", "cueNumber", "cueCategory", "cuePosition", "cueDestination", "cueExtensions", "ignoredWarningTypes"];

export function sameWarningInputs(a: readonly CueState[], b: readonly CueState[]): boolean {
  return a === b || (a.length === b.length && a.every((cue, i) => cue === b[i] || READ.every((field) => cue[field] === b[i][field])));
}
