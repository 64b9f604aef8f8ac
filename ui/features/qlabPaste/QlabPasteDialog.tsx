// "QLab Cue Paste Options": the category the waiting pasted QLab cues join.
import { CategoryChoiceDialog, type ChoosableCategory } from "../cueEditing/CategoryChoiceDialog";
import { qlabPasteSentence } from "./qlabLines";

export interface QlabPasteDialogProps {
  open: boolean;
  cueCount: number;
  categories: readonly ChoosableCategory[];
  onPaste(categoryId: string): void;
  onCancel(): void;
}

export function QlabPasteDialog({ cueCount, ...props }: QlabPasteDialogProps) {
  return <CategoryChoiceDialog {...props} title="QLab Cue Paste Options" text={qlabPasteSentence(cueCount)} />;
}
