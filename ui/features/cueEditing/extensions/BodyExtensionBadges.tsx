// The extension badges of a cue body outside edit mode, styled inside the viewer's frame, at the
// right of the body in the body's text colour. A press on a badge acts on the badge, not the cue.
import { useLayoutEffect } from "react";
import type { CueState } from "../../cues/cueTypes";
import { useViewer } from "../../documentWindow/viewer/ViewerContext";
import { FrameStyles } from "../expandedEditor/FrameStyles";
import { ensurePlainStyles } from "../plainControls/plainStyles";
import { ExtensionBadges } from "./ExtensionBadges";

export function BodyExtensionBadges({ cue, dimmed }: { cue: CueState; dimmed: boolean }) {
  const doc = useViewer().document;
  useLayoutEffect(() => ensurePlainStyles(doc), [doc]);
  if (cue.cueExtensions.length === 0) return null;
  const badges = (
    <span className="CueBodyBadges" onMouseDown={(e) => e.stopPropagation()} onClick={(e) => e.stopPropagation()} style={{ display: "inline-flex", marginLeft: "auto", paddingLeft: 8, ["--wf-action" as string]: "currentColor" }}>
      <ExtensionBadges cue={cue} dimmed={dimmed} />
    </span>
  );
  return doc ? <FrameStyles doc={doc}>{badges}</FrameStyles> : badges;
}
