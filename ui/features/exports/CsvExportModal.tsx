// The CSV export dialog on the document window's show: its cues and the user's settings from the
// stores, the text from the show-model module, the file through the shell's save dialog.
import { useCallback, useMemo } from "react";
import { save } from "../../bridge/bridge";
import { appInvoke } from "../../foundation/appInvoke";
import { editedCsvExportSettings } from "../show/csvExportSettings";
import { useShowSelector } from "../show/hooks";
import { showSelectors, userSettingsSelectors } from "../show/selectors";
import { getShowState, showModel } from "../show/stores";
import type { ShowState } from "../show/stateTypes";
import type { CueState } from "../cues/cueTypes";
import { userSettingsActions } from "../show/userSettingsActions";
import { CsvExportDialog, type CsvExportDialogProps, type CsvExportInputs, type CsvText } from "./CsvExportDialog";

export interface CsvExportModalProps {
  open: boolean;
  onClose(): void;
  documentName: string;
  chooseSavePath?: CsvExportDialogProps["chooseSavePath"];
  saveString?: CsvExportDialogProps["saveString"];
}

// The dialog offers the show's name.
async function chooseWithShell(fileName: string) {
  return save({ defaultPath: fileName, filters: [{ name: "CSV", extensions: ["csv"] }] });
}

const NO_CUES: CueState[] = [];
const visibilityOf = (user: ReturnType<typeof userSettingsSelectors.userSettings>) => user?.cueCategoryVisibility as Record<string, string> | undefined;

const inputsNow = (): CsvExportInputs => {
  const state = getShowState();
  return {
    cues: showSelectors.cues(state),
    categories: state.cueCategories,
    cueCategoryVisibility: visibilityOf(userSettingsSelectors.userSettings(state)),
    settings: editedCsvExportSettings(userSettingsSelectors.csvExportSettings(state)),
  };
};
const saveWithCore = (text: string, filePath: string) => appInvoke("save_string", { string: text, filePath });

export function CsvExportModal({ open, onClose, documentName, chooseSavePath = chooseWithShell, saveString = saveWithCore }: CsvExportModalProps) {
  // Read while open: a closed dialog does not render at every key typed into a cue.
  const cues = useShowSelector(useCallback((state: ShowState) => (open ? showSelectors.cues(state) : NO_CUES), [open]));
  const categories = useShowSelector((state) => state.cueCategories);
  const user = useShowSelector((state) => userSettingsSelectors.userSettings(state));
  // As the settings actions read them (known columns once each, in the table's order), so that
  // the dialog shows and exports what its next change keeps, whatever order a file stored.
  const stored = useShowSelector((state) => userSettingsSelectors.csvExportSettings(state));
  const settings = useMemo(() => editedCsvExportSettings(stored), [stored]);
  return (
    <CsvExportDialog
      open={open}
      onClose={onClose}
      documentName={documentName}
      cues={cues}
      categories={categories}
      cueCategoryVisibility={visibilityOf(user)}
      settings={settings}
      inputsNow={inputsNow}
      actions={userSettingsActions}
      csv={showModel() as unknown as CsvText}
      chooseSavePath={chooseSavePath}
      saveString={saveString}
    />
  );
}
