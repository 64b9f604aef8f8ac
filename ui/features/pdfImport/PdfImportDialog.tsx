// The PDF import dialog: a new document from a PDF (the welcome window) or a new script for the
// open show, with the cue migration (the document window).
//
// Replacing the script warns that annotations are lost and says that one Undo puts back the
// current PDF with every cue where it was, rather than that the replacement cannot be undone:
// the replacement is one undo step of the window, so the warning says what the program does,
// and asking for a backup it does not need would only make people doubt the undo.
//
// The report names the cues whose arrow or destination was cleared by their category's short hand
// and number ("Cue LX4"), found by id among the migration's cues, not by the bare numbers it
// lists: categories number their cues each on their own, so "Cue 4" could name four cues.
import CheckCircleIcon from "@mui/icons-material/CheckCircle";
import CloseIcon from "@mui/icons-material/Close";
import DescriptionIcon from "@mui/icons-material/Description";
import DownloadIcon from "@mui/icons-material/Download";
import HelpOutlineIcon from "@mui/icons-material/HelpOutline";
import NoteAddIcon from "@mui/icons-material/NoteAdd";
import RadioButtonCheckedIcon from "@mui/icons-material/RadioButtonChecked";
import RadioButtonUncheckedIcon from "@mui/icons-material/RadioButtonUnchecked";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import AutoFixHighIcon from "@mui/icons-material/AutoFixHigh";
import CompareArrowsIcon from "@mui/icons-material/CompareArrows";
import ChevronRightIcon from "@mui/icons-material/ChevronRight";
import {
  Alert, AlertTitle, Box, Button, IconButton, Stack, Switch, Table, TableBody, TableCell, TableHead, TableRow, Tooltip, Typography,
} from "@mui/material";
import { useEffect, type KeyboardEvent, type ReactNode } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { ModalFrame } from "../../foundation/ModalFrame";
import { ProgressBar } from "../../foundation/ProgressBar";
import {
  effectiveMigrate, formatDuration, isPdfFileName, migrationUnavailable, pageCountWarning, scannedScript, workingSteps,
  type PdfImportState, type WorkingStep,
} from "./pdfImportModel";
import type { PdfImportSession, ReplaceDocument } from "./pdfImportSession";
import { usePdfImportSession, type PdfImportDialogProps, type PdfImportSessionView } from "./usePdfImportSession";

const numberText = (n: number | undefined | null) => (n === undefined || n === null ? "—" : n.toLocaleString());

export type { PdfImportDialogProps };

export function PdfImportDialog(props: PdfImportDialogProps) {
  return <PdfImportDialogView {...usePdfImportSession(props)} newDocument={props.newDocument ?? false} document={props.document} />;
}

type ViewProps = PdfImportSessionView & { newDocument: boolean; document?: ReplaceDocument };

/** The dialog of a session that `usePdfImportSession` holds. */
export function PdfImportDialogView({ session, state, open, newDocument, document }: ViewProps) {
  const done = state.step === "done";
  const title = done ? "Import Complete" : state.step === "error" ? "PDF Import Errored" : newDocument ? "New Document" : "Import PDF";
  return (
    <>
      <ModalFrame
        open={open}
        onClose={() => session.requestClose()}
        title={title}
        icon={newDocument ? <NoteAddIcon color="primary" /> : <DownloadIcon color="primary" />}
        size="sm"
        footer={<Footer state={state} session={session} newDocument={newDocument} />}
      >
        <Box data-testid="pdf-import-dialog">
          {!done && (
            <Typography variant="body2" sx={{ mb: 2 }}>
              {newDocument
                ? "Create a new document from the selected PDF."
                : "This will replace the current PDF. All cues will remain, but any added annotations will be lost. One Undo puts back the current PDF with every cue where it was before."}
            </Typography>
          )}
          {state.step === "select" && <SelectStep state={state} session={session} newDocument={newDocument} document={document} />}
          {state.step === "working" && <WorkingSteps steps={workingSteps(state)} />}
          {state.step === "error" && <Alert severity="error">{state.errorMessage ?? "The PDF import could not be completed."}</Alert>}
          {done && <DoneStep state={state} />}
        </Box>
      </ModalFrame>
      <CancelConfirmation open={state.cancelConfirmOpen} session={session} />
    </>
  );
}

function SelectStep({ state, session, newDocument, document }: { state: PdfImportState; session: PdfImportSession; newDocument: boolean; document?: ReplaceDocument }) {
  const browseKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      void session.browse();
    }
  };
  return (
    <Stack spacing={2}>
      {state.fileName === null ? (
        <Box
          role="button"
          tabIndex={0}
          data-testid="pdf-drop-zone"
          onClick={() => void session.browse()}
          onKeyDown={browseKey}
          sx={{
            minHeight: 160, border: "2px dashed", borderRadius: 2, display: "flex", flexDirection: "column", alignItems: "center",
            justifyContent: "center", gap: 1, cursor: "pointer", borderColor: state.dragActive ? "primary.main" : "divider",
            bgcolor: state.dragActive ? "action.hover" : "transparent", "&:hover": { bgcolor: "action.hover" },
          }}
        >
          <DownloadIcon fontSize="large" color="action" />
          <Typography>Drag and drop your PDF script here</Typography>
          <Typography variant="body2" color="text.secondary">or click to browse for a file</Typography>
        </Box>
      ) : (
        <Box sx={{ minHeight: 160, border: 1, borderColor: "divider", borderRadius: 2, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 1, position: "relative", px: 2 }}>
          <IconButton aria-label="Clear selected file" size="small" sx={{ position: "absolute", top: 8, right: 8 }} onClick={() => session.clearSelection()}>
            <CloseIcon fontSize="small" />
          </IconButton>
          <DescriptionIcon fontSize="large" color="primary" />
          <Typography data-testid="pdf-import-file-name" noWrap sx={{ maxWidth: "100%" }}>{state.fileName}</Typography>
          {newDocument && (
            <Typography variant="body2" color="text.secondary" data-testid="pdf-import-stats">
              {state.scanning || !state.textScan
                ? "Analyzing PDF…"
                : `${state.textScan.pageCount} page${state.textScan.pageCount === 1 ? "" : "s"} · ${state.textScan.totalWords.toLocaleString()} words`}
            </Typography>
          )}
        </Box>
      )}
      {!newDocument && state.fileName !== null && <ReplaceComparison state={state} session={session} document={document} />}
      {state.fileName !== null && state.optimisationNotice && <Alert severity="warning" data-testid="pdf-optimisation-notice">{state.optimisationNotice}</Alert>}
    </Stack>
  );
}

function ReplaceComparison({ state, session, document }: { state: PdfImportState; session: PdfImportSession; document?: ReplaceDocument }) {
  const warning = state.currentScan && state.textScan
    ? pageCountWarning(state.currentScan.pageCount, state.textScan.pageCount, effectiveMigrate(state), (document?.cues() ?? []).map((c) => c.cuePosition.page))
    : null;
  const words = (scan: PdfImportState["textScan"], busy: boolean) => (busy ? "…" : numberText(scan?.totalWords));
  const pages = (scan: PdfImportState["textScan"], busy: boolean) => (busy ? "…" : numberText(scan?.pageCount));
  const unavailable = migrationUnavailable(state);
  const migrate = effectiveMigrate(state);
  return (
    <Box>
      <Table size="small" sx={{ mb: 2 }}>
        <TableHead><TableRow><TableCell /><TableCell>Current PDF</TableCell><TableCell>New PDF</TableCell></TableRow></TableHead>
        <TableBody>
          <TableRow>
            <TableCell>Pages</TableCell>
            <TableCell>{pages(state.currentScan, state.currentScanning)}</TableCell>
            <TableCell>
              {pages(state.textScan, state.scanning)}
              {warning && <Tooltip title={warning}><WarningAmberIcon color="warning" fontSize="small" aria-label={warning} sx={{ ml: 1, verticalAlign: "middle" }} /></Tooltip>}
            </TableCell>
          </TableRow>
          <TableRow>
            <TableCell>Words</TableCell>
            <TableCell>{words(state.currentScan, state.currentScanning)}</TableCell>
            <TableCell>{words(state.textScan, state.scanning)}</TableCell>
          </TableRow>
        </TableBody>
      </Table>
      <Box sx={{ border: 1, borderColor: "divider", borderRadius: 2, p: 1.5 }}>
        <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
          <Typography sx={{ flexGrow: 1 }}>Match &amp; Migrate cue positions to match the new PDF</Typography>
          {unavailable && (
            <Tooltip title={scannedScript(state)
              ? "Migration unavailable - No text found in new PDF. Cues will be kept on their current page positions. "
              : "Migration unavailable - New PDF script's text is too short to match cues. "}>
              <WarningAmberIcon color="warning" fontSize="small" />
            </Tooltip>
          )}
          <Switch checked={migrate} disabled={state.scanning || unavailable} onChange={(e) => session.setMigratePositions(e.target.checked)}
            slotProps={{ input: { "aria-label": "Match & Migrate cue positions to match the new PDF" } }} />
        </Box>
        <Typography variant="body2" color="text.secondary">
          {migrate
            ? "Enabled - Wrenfold will match cues into a new position based on text that is closest to the cue's position. If no match is found, the cue will be placed between cues with a known position so that cue order is preserved. "
            : "Disabled - Cues will keep their page number and position on their page number, regardless of what is on the pages"}
        </Typography>
        {state.scanning && <Typography variant="body2" color="text.secondary">Checking whether the PDF contains extractable text…</Typography>}
      </Box>
    </Box>
  );
}

function StepIcon({ status }: { status: WorkingStep["status"] }) {
  if (status === "done") return <CheckCircleIcon color="success" fontSize="small" />;
  if (status === "active") return <RadioButtonCheckedIcon color="primary" fontSize="small" />;
  return <RadioButtonUncheckedIcon color="disabled" fontSize="small" />;
}

function WorkingSteps({ steps }: { steps: WorkingStep[] }) {
  return (
    <Stack spacing={1.5} data-testid="pdf-import-steps">
      {steps.map((step) => (
        <Box key={step.key} data-step={step.key} data-status={step.status} sx={{ display: "flex", alignItems: "center", gap: 1.5 }}>
          <StepIcon status={step.status} />
          <Typography sx={{ flexGrow: 1 }} color={step.status === "pending" ? "text.secondary" : "text.primary"}>{step.label}</Typography>
          {step.status === "active" && (
            <Box sx={{ width: 200 }}><ProgressBar value={step.bar === null ? undefined : step.bar * 100} /></Box>
          )}
        </Box>
      ))}
    </Stack>
  );
}

function DoneStep({ state }: { state: PdfImportState }) {
  const report = state.report;
  return (
    <Stack spacing={1.5} data-testid="pdf-import-report">
      {!report ? (
        <Typography>The PDF was imported successfully.</Typography>
      ) : (
        <>
          <Typography>{`${report.successfullyMapped} of ${report.totalCues} cue(s) were successfully mapped to the new PDF.`}</Typography>
          {report.nulledCueNumbers.length > 0 ? (
            <>
              <Typography>{`${report.nulledCueNumbers.length} cue(s) had their arrow position / cue destination cleared as no match could be found.`}</Typography>
              <Box sx={{ maxHeight: 200, overflowY: "auto", border: 1, borderColor: "divider", borderRadius: 1, p: 1 }}>
                {state.nulledCueLabels.map((label) => `Cue ${label}`).join(", ")}
              </Box>
            </>
          ) : (
            <Typography>All cue positions were confidently mapped.</Typography>
          )}
        </>
      )}
      <Typography color="text.secondary">{`Time taken: ${formatDuration(state.durationMs ?? 0)}`}</Typography>
      {state.warnings.length > 0 && (
        <Alert severity="warning">
          <AlertTitle>The import completed with the following issues:</AlertTitle>
          {state.warnings.map((w) => <div key={w}>{w}</div>)}
        </Alert>
      )}
    </Stack>
  );
}

function PlanIcon({ tip, children }: { tip: string; children: ReactNode }) {
  return <Tooltip title={tip}><Box component="span" aria-label={tip} sx={{ display: "inline-flex" }}>{children}</Box></Tooltip>;
}

function Footer({ state, session, newDocument }: { state: PdfImportState; session: PdfImportSession; newDocument: boolean }) {
  if (state.step === "working") {
    return <Button variant="outlined" color="error" onClick={() => session.askToCancel()}>Cancel Import</Button>;
  }
  if (state.step === "error") return <Button variant="contained" onClick={() => session.requestClose()}>OK</Button>;
  if (state.step === "done") return <Button variant="contained" onClick={() => session.requestClose()}>Done</Button>;
  const arrow = <ChevronRightIcon fontSize="small" color="disabled" />;
  const plan: ReactNode[] = [];
  if (state.fileName !== null) {
    plan.push(<PlanIcon key="source" tip="The selected file"><DescriptionIcon fontSize="small" /></PlanIcon>);
    if (isPdfFileName(state.fileName) && state.optimisationNotice) {
      plan.push(arrow, <PlanIcon key="optimise" tip="Optimization pass - Reduces PDF file size for performance"><AutoFixHighIcon fontSize="small" /></PlanIcon>);
    }
    if (!newDocument && effectiveMigrate(state)) {
      plan.push(arrow, <PlanIcon key="match" tip="Cue matching — migrates cue positions to the nearest text in the new PDF"><CompareArrowsIcon fontSize="small" /></PlanIcon>);
    }
    plan.push(arrow, <PlanIcon key="result" tip={newDocument ? "Creates a new document from the processed PDF" : "Imports the processed PDF into the current document"}>
      {newDocument ? <NoteAddIcon fontSize="small" /> : <DownloadIcon fontSize="small" />}
    </PlanIcon>);
  }
  return (
    <>
      <Box sx={{ display: "flex", alignItems: "center", gap: 0.5, mr: "auto" }} data-testid="pdf-import-plan">
        {plan.map((p, i) => <Box component="span" key={i} sx={{ display: "inline-flex" }}>{p}</Box>)}
        <Tooltip title="Import PDF documentation">
          <IconButton size="small" color="info" aria-label="Import PDF documentation"
            onClick={() => void appInvoke("open_documentation_window_command", { documentationType: "ImportingNewPdf" })}>
            <HelpOutlineIcon fontSize="small" />
          </IconButton>
        </Tooltip>
      </Box>
      <Button variant="outlined" onClick={() => session.requestClose()}>Cancel</Button>
      <Button variant="contained" disabled={state.importJobId === null} onClick={() => void session.confirm()}>
        {newDocument ? "Create Document" : "Confirm Import"}
      </Button>
    </>
  );
}

function CancelConfirmation({ open, session }: { open: boolean; session: PdfImportSession }) {
  useEffect(() => {
    if (!open) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      const editable = target?.closest("button, textarea, input, [contenteditable=true]");
      if (e.key === "Enter" && !e.repeat && !editable) {
        e.preventDefault();
        session.cancelImport();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, session]);
  return (
    <ModalFrame open={open} onClose={() => session.keepImporting()} title="Cancel import?" ariaLabel="Cancel import" size="xs"
      footer={<>
        <Button variant="outlined" onClick={() => session.keepImporting()}>Keep importing</Button>
        <Button variant="contained" color="error" onClick={() => session.cancelImport()}>Cancel import</Button>
      </>}>
      <Typography>PDF Import process will be stopped</Typography>
    </ModalFrame>
  );
}
