// The file summary: how many cues the show holds, in how many categories, and per category.
import { Box, Button, Table, TableBody, TableCell, TableHead, TableRow, Typography } from "@mui/material";
import { ModalFrame } from "../../foundation/ModalFrame";
import type { DocumentModel } from "../documentWindow/documentModel";
import { uiActions, useAppDispatch, useAppSelector } from "../uiStore/uiStore";

const figure = { fontVariantNumeric: "tabular-nums" };

export function FileSummaryDialog({ model }: { model: DocumentModel }) {
  const open = useAppSelector((s) => s.window.currentFullscreenModal === "aboutShowFile");
  const dispatch = useAppDispatch();
  const close = () => dispatch(uiActions.setFullscreenModal({ modal: "none" }));
  return (
    <ModalFrame open={open} onClose={close} title="File Summary" size="sm" ariaLabel="File Summary" footer={<Button onClick={close}>Close</Button>}>
      <FileSummary model={model} />
    </ModalFrame>
  );
}

// The figures, counted only while the dialog shows them (the closed dialog renders with every
// change of the show).
function FileSummary({ model }: { model: DocumentModel }) {
  const categories = [...model.categories.values()];
  const counts = new Map<string, number>();
  for (const cue of model.cues) counts.set(cue.cueCategory, (counts.get(cue.cueCategory) ?? 0) + 1);
  return (
    <>
      <Box id="aboutShowFile" sx={{ bgcolor: "action.hover", borderRadius: 1, p: 2, display: "flex", gap: 4, mb: 2 }}>
        <Box>
          <Typography variant="caption" color="text.secondary">Total Cues</Typography>
          <Typography variant="h6" sx={figure} data-testid="total-cues">{model.cues.length}</Typography>
        </Box>
        <Box>
          <Typography variant="caption" color="text.secondary">Cue Categories</Typography>
          <Typography variant="h6" sx={figure} data-testid="category-count">{categories.length}</Typography>
        </Box>
      </Box>
      <Typography variant="subtitle2" sx={{ mb: 1 }}>Categories</Typography>
      <Table size="small">
        <TableHead>
          <TableRow>
            <TableCell sx={{ width: 28 }} />
            <TableCell>Category</TableCell>
            <TableCell align="right">Number of Cues</TableCell>
          </TableRow>
        </TableHead>
        <TableBody>
          {categories.map((c) => (
            <TableRow key={c.id}>
              <TableCell>
                <Box sx={{ width: 12, height: 12, borderRadius: "50%", bgcolor: c.color, border: "1px solid rgba(0,0,0,0.15)" }} />
              </TableCell>
              <TableCell>{c.fullName}</TableCell>
              <TableCell align="right" sx={figure}>{counts.get(c.id) ?? 0}</TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </>
  );
}
