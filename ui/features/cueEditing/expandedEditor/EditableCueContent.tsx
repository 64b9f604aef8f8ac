// A cue body's content in edit mode, styled inside the viewer's frame.
import { useViewer } from "../../documentWindow/viewer/ViewerContext";
import { CueBodyContent, type CueBodyContentProps } from "./ExpandedCueEditor";
import { FrameStyles } from "./FrameStyles";

export function EditableCueContent(props: CueBodyContentProps) {
  const doc = useViewer().document;
  const content = <CueBodyContent {...props} />;
  return doc ? <FrameStyles doc={doc}>{content}</FrameStyles> : content;
}
