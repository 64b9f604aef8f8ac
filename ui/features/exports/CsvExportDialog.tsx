// "Export Table of Cues": the show's cues as a spreadsheet table or as the target list an ETC Eos
// console imports. Every choice is a user setting, so the dialog keeps nothing of its own and
// stays open after an export.
import TableChartIcon from "@mui/icons-material/TableChart";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import {
  Box, Button, ButtonGroup, Checkbox, Collapse, FormControlLabel, Stack, TextField, Typography,
} from "@mui/material";
import { useMemo, type FormEvent, type KeyboardEvent } from "react";
import { ModalFrame } from "../../foundation/ModalFrame";
import type { CsvExportSettings } from "../show/stateTypes";
import {
  acceptsCueListTyping, csvDefaultFileName, csvExportBlocker, csvExportOptions, CSV_COLUMN_HEADERS, isValidCueListNumber, visibleCategoryIds,
} from "./csvExportModel";

/** The module's CSV functions (they throw the reader's text on unreadable input). */
export interface CsvText {
  cues_to_csv_string(cues: unknown, categories: unknown, visible: unknown, options: unknown): string;
  etc_eos_export_problem(cues: unknown, visible: unknown, options: unknown): string | null;
}

export interface CsvSettingsActions {
  setCsvExportFormat(format: string): void;
  setCsvExportVisibilityOption(option: string): void;
  setCsvExportCueListNumber(value: string): void;
  toggleCsvExportColumn(column: string): void;
}

// What an export writes, as the stores hold it.
export interface CsvExportInputs {
  cues: readonly unknown[];
  categories: readonly unknown[];
  cueCategoryVisibility: Record<string, string> | undefined;
  settings: CsvExportSettings;
}

export interface CsvExportDialogProps extends CsvExportInputs {
  open: boolean;
  onClose(): void;
  documentName: string;
  actions: CsvSettingsActions;
  // The inputs now: the props above are the last render's, and an export pressed before the next
  // render must write what the show holds.
  inputsNow(): CsvExportInputs;
  csv: CsvText;
  // The shell's save dialog: the chosen path, or null when cancelled.
  chooseSavePath(defaultPath: string): Promise<string | null>;
  // Writes the text; a failure is shown by the caller's failure message.
  saveString(text: string, filePath: string): Promise<unknown>;
}

// Why the ETC Eos export cannot run on these cues (null: it can, or another format is chosen).
function etcEosProblem(csv: CsvText, cues: readonly unknown[], visible: unknown, options: ReturnType<typeof csvExportOptions>): string | null {
  if (options.format !== "etcEos" || !isValidCueListNumber(options.cueListNumber)) return null;
  try {
    return csv.etc_eos_export_problem(cues, visible, options);
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

function Choice<T extends string>({ options, value, onChange, label }: { options: [T, string][]; value: string; onChange(v: T): void; label?: string }) {
  return (
    <ButtonGroup size="small" aria-label={label} fullWidth>
      {options.map(([option, text]) => (
        <Button key={option} variant={value === option ? "contained" : "outlined"} onClick={() => onChange(option)}>{text}</Button>
      ))}
    </ButtonGroup>
  );
}

export function CsvExportDialog(props: CsvExportDialogProps) {
  const { open, onClose, documentName, cues, cueCategoryVisibility, settings, actions, csv } = props;
  const visible = useMemo(() => visibleCategoryIds(cueCategoryVisibility), [cueCategoryVisibility]);
  const options = csvExportOptions(settings);
  const etc = settings.format === "etcEos";
  const etcProblem = useMemo(
    () => (open ? etcEosProblem(csv, cues, visible, options) : null),
    // The options object is rebuilt each render; its fields are the dependencies.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [open, csv, cues, visible, settings.format, options.cueListNumber, options.visibilityOption],
  );
  const blocker = csvExportBlocker(settings, etcProblem);
  const shownProblem = etc ? blocker : null;

  const exportCsv = async () => {
    // The text is made at the press, from the stores as they are then.
    const now = props.inputsNow();
    const nowVisible = visibleCategoryIds(now.cueCategoryVisibility);
    const nowOptions = csvExportOptions(now.settings);
    if (csvExportBlocker(now.settings, etcEosProblem(csv, now.cues, nowVisible, nowOptions)) !== null) return;
    const text = csv.cues_to_csv_string(now.cues, now.categories, nowVisible, nowOptions);
    const path = await props.chooseSavePath(csvDefaultFileName(documentName));
    if (path === null) return;
    await props.saveString(text, path);
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void exportCsv();
  };
  // Enter outside the fields exports, as the default button of a form would.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || (event.target as HTMLElement).tagName === "INPUT") return;
    event.preventDefault();
    void exportCsv();
  };

  return (
    <ModalFrame
      open={open}
      onClose={onClose}
      size="sm"
      title="Export Table of Cues"
      icon={<TableChartIcon fontSize="small" />}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="contained" type="submit" form="csv-export-form" disabled={blocker !== null}>Export as CSV</Button>
        </>
      }
    >
      <form id="csv-export-form" onSubmit={submit} onKeyDown={onKeyDown}>
        <Stack spacing={1.5}>
          <Typography variant="caption">Format</Typography>
          <Choice
            options={[["onlyVisibleCues", "Follow Visibility Settings"], ["allCues", "All Cues Visible"]]}
            value={options.visibilityOption}
            onChange={(v) => actions.setCsvExportVisibilityOption(v)}
          />
          <Choice
            label="CSV export format"
            options={[["standardTable", "Standard Table / Excel"], ["etcEos", "ETC Eos"]]}
            value={settings.format}
            onChange={(v) => actions.setCsvExportFormat(v)}
          />
          <Box sx={{ minHeight: 280 }}>
            <Collapse in={etc} unmountOnExit>
              <Stack spacing={1.5}>
                <Typography variant="body2">
                  Exports cue numbers and notes in the ETC Eos CSV format. All cues will be assigned to the cue list number below.
                </Typography>
                <TextField
                  label="Cue List"
                  type="number"
                  size="small"
                  value={options.cueListNumber}
                  error={!isValidCueListNumber(options.cueListNumber)}
                  slotProps={{ htmlInput: { min: 1, max: 9999, step: 1 } }}
                  onChange={(e) => acceptsCueListTyping(e.target.value) && actions.setCsvExportCueListNumber(e.target.value)}
                />
                {shownProblem !== null && (
                  <Stack direction="row" spacing={1} alignItems="center" sx={{ color: "error.main" }} role="alert">
                    <WarningAmberIcon fontSize="small" />
                    <Typography variant="body2">{shownProblem}</Typography>
                  </Stack>
                )}
              </Stack>
            </Collapse>
            <Collapse in={!etc} unmountOnExit>
              <Typography variant="body2">Select columns to include in the table</Typography>
              <Stack>
                {CSV_COLUMN_HEADERS.map(([column, header]) => (
                  <FormControlLabel
                    key={column}
                    label={header}
                    control={
                      <Checkbox
                        checked={settings.standardTable.selectedColumns.includes(column)}
                        onChange={() => actions.toggleCsvExportColumn(column)}
                        onKeyDown={(e) => {
                          if (e.key !== "Enter") return;
                          e.preventDefault();
                          e.stopPropagation();
                          actions.toggleCsvExportColumn(column);
                        }}
                      />
                    }
                  />
                ))}
              </Stack>
            </Collapse>
          </Box>
        </Stack>
      </form>
    </ModalFrame>
  );
}
