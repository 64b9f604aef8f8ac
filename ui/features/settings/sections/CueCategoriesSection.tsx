// Cue Categories: numbering, and the list of categories with their names, short hands, colours,
// display settings, default extensions, order, visibility and deletion.
import AddIcon from "@mui/icons-material/Add";
import DeleteOutlineIcon from "@mui/icons-material/DeleteOutline";
import ExtensionIcon from "@mui/icons-material/Extension";
import TuneIcon from "@mui/icons-material/Tune";
import VisibilityIcon from "@mui/icons-material/Visibility";
import VisibilityOffIcon from "@mui/icons-material/VisibilityOff";
import SkipNextIcon from "@mui/icons-material/SkipNext";
import { Box, Button, Checkbox, Collapse, FormControlLabel, IconButton, Popover, Stack, Switch, TextField, Tooltip, Typography } from "@mui/material";
import { useState, type ReactNode } from "react";
import { askConfirmation } from "../../../foundation/dialogs";
import { currentPlatform } from "../../../foundation/platform";
import type { CueCategorySettings, CueExtensionKind, VisibleCueCategory } from "../../cues/cueTypes";
import { useShowSelector } from "../../show/hooks";
import { shallowListEqual, showSelectors } from "../../show/selectors";
import { showActions } from "../../show/showActions";
import { setShowSetting } from "../../show/stores";
import { ListHeader, ListRowCard, ColourPicker, SettingsCard } from "../SettingsCard";
import { nextVisibility, paletteColour, VISIBILITY_LABELS } from "../settingsFields";
import { SortableRows } from "../SortableRows";

const COLUMNS = "60px 2fr 120px 60px 60px 80px 60px 40px";
const EXTENSION_KINDS: readonly CueExtensionKind[] = ["flag", "timer", "osc", "clock"];
const DELETE_TEXT = "Deleting a cue category will delete all cues using that category. Are you sure you would like to proceed?";
const VISIBILITY_ICONS = { visible: <VisibilityIcon />, hidden: <VisibilityOffIcon />, skipped: <SkipNextIcon /> };

function ToggleRow({ label, tooltip, checked, onChange }: { label: string; tooltip: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <Tooltip title={tooltip} placement="left">
      <FormControlLabel control={<Switch size="small" checked={checked} onChange={(e) => onChange(e.target.checked)} />} label={label} />
    </Tooltip>
  );
}

function CategorySettingsButton({ category }: { category: VisibleCueCategory }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const s = category.settings;
  const set = (patch: Partial<CueCategorySettings>) => showActions.updateCueCategorySettings(category.id, { ...s, ...patch });
  return (
    <>
      <Tooltip title="Additional display settings to customize cue categories">
        <IconButton aria-label={`Display settings of ${category.fullName}`} onClick={(e) => setAnchor(e.currentTarget)}>
          <TuneIcon />
        </IconButton>
      </Tooltip>
      <Popover open={!!anchor} anchorEl={anchor} onClose={() => setAnchor(null)} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
        <Stack sx={{ p: 2 }}>
          <ToggleRow label="Arrows" tooltip="Show arrows from the cue to the page" checked={!s.arrowsHidden} onChange={(on) => set({ arrowsHidden: !on })} />
          <ToggleRow label="Page Labels" tooltip="Show page labels on the PDF at the end of the arrow" checked={!s.hidePageLabel} onChange={(on) => set({ hidePageLabel: !on })} />
          <Collapse in={!s.hidePageLabel} timeout={200} unmountOnExit>
            <Stack sx={{ pl: 3 }}>
              <ToggleRow label="Category Labels" tooltip="Include category shorthand on page labels" checked={s.pageLabelCategory !== false} onChange={(on) => set({ pageLabelCategory: on })} />
              <ToggleRow label="Number Labels" tooltip="Include cue number on page labels" checked={s.pageLabelNumber !== false} onChange={(on) => set({ pageLabelNumber: on })} />
            </Stack>
          </Collapse>
          <ToggleRow label="Show Notes" tooltip="Show cue notes" checked={!s.notesHidden} onChange={(on) => set({ notesHidden: !on })} />
        </Stack>
      </Popover>
    </>
  );
}

function ExtensionButton({ category }: { category: VisibleCueCategory }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  return (
    <>
      <Tooltip title={`Add cue extensions to all new ${category.fullName} cues`}>
        <IconButton aria-label={`Default extensions of ${category.fullName}`} onClick={(e) => setAnchor(e.currentTarget)}>
          <ExtensionIcon />
        </IconButton>
      </Tooltip>
      <Popover open={!!anchor} anchorEl={anchor} onClose={() => setAnchor(null)} anchorOrigin={{ vertical: "bottom", horizontal: "left" }}>
        <Stack sx={{ p: 2 }}>
          {EXTENSION_KINDS.map((kind) => (
            <FormControlLabel
              key={kind}
              label={kind}
              control={
                <Checkbox
                  checked={category.defaultCueExtensions.includes(kind)}
                  onChange={(e) => showActions.setCueCategoryExtension(category.id, kind, e.target.checked)}
                />
              }
            />
          ))}
        </Stack>
      </Popover>
    </>
  );
}

async function deleteCategory(category: VisibleCueCategory, afterDelete: () => void) {
  if (currentPlatform().isInShell && !(await askConfirmation(DELETE_TEXT, { title: "Delete Cue Category", kind: "warning" }))) return;
  showActions.deleteCueCategory(category.id);
  afterDelete();
}

function CategoryRow({ category, handle, afterDelete }: { category: VisibleCueCategory; handle: ReactNode; afterDelete(): void }) {
  const visibilityLabel = VISIBILITY_LABELS[category.visibility];
  return (
    <ListRowCard columns={COLUMNS}>
      <Tooltip title={`${visibilityLabel} — click to change`}>
        <IconButton
          aria-label={`Cue category visibility: ${visibilityLabel}`}
          onClick={() => showActions.setCueCategoryVisibility(category.id, nextVisibility(category.visibility))}
          sx={{ opacity: category.visibility === "visible" ? 1 : 0.6 }}
        >
          {VISIBILITY_ICONS[category.visibility]}
        </IconButton>
      </Tooltip>
      <TextField
        size="small"
        value={category.fullName}
        onChange={(e) => showActions.updateCueCategoryName(category.id, e.target.value)}
        slotProps={{ htmlInput: { "aria-label": "Full Name" } }}
      />
      <TextField
        size="small"
        value={category.shortHand}
        onChange={(e) => showActions.updateCueCategoryShortName(category.id, e.target.value)}
        slotProps={{ htmlInput: { "aria-label": "Shorthand", maxLength: 6 } }}
      />
      <ColourPicker value={category.color} label={`Colour of ${category.fullName}`} onPick={(colour) => showActions.updateCueCategoryColor(category.id, colour)} />
      <CategorySettingsButton category={category} />
      <ExtensionButton category={category} />
      <IconButton aria-label={`Delete ${category.fullName}`} onClick={() => void deleteCategory(category, afterDelete)} sx={{ "&:hover": { color: "error.main" } }}>
        <DeleteOutlineIcon />
      </IconButton>
      {handle}
    </ListRowCard>
  );
}

export function CueCategoriesSection({ recheckWarnings }: { recheckWarnings(): void }) {
  const categories = useShowSelector((s) => showSelectors.cueCategories(s));
  const ids = useShowSelector((s) => s.cueCategories.map((c) => c.id), shallowListEqual);
  const independent = useShowSelector((s) => s.settings.independantNumbersForCueCategories !== false);
  const byId = new Map(categories.map((c) => [c.id, c]));
  return (
    <SettingsCard title="Cue types">
      <FormControlLabel
        sx={{ mb: 1 }}
        label="Cue categories have independent numbers"
        control={
          <Checkbox
            checked={independent}
            onChange={(e) => {
              setShowSetting("independantNumbersForCueCategories", e.target.checked);
              recheckWarnings();
            }}
          />
        }
      />
      <ListHeader columns={COLUMNS} labels={["Visible", "Full Name", "Shorthand", "Color", "Settings", "Extension", "Delete", ""]} />
      <SortableRows
        label="Cue categories"
        ids={ids}
        onMove={(from, to) => showActions.moveCueCategoryPosition(from, to)}
        renderRow={(id, _index, handle) => {
          const category = byId.get(id);
          return category ? <CategoryRow category={category} handle={handle} afterDelete={recheckWarnings} /> : null;
        }}
      />
      {categories.length === 0 && (
        <Typography color="text.secondary" sx={{ my: 1 }}>
          No cue categories.
        </Typography>
      )}
      <Box sx={{ mt: 1.5 }}>
        <Button startIcon={<AddIcon />} onClick={() => showActions.addCueCategory({ fullName: "New Cue Type", shortHand: "X", color: paletteColour(categories.length) })}>
          Add Item
        </Button>
      </Box>
    </SettingsCard>
  );
}
