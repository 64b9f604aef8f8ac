// "Merge Show File": the categories with their cues, timers, network destinations and chosen
// settings of another show merged into this one by the shared show code, under per-item rules.
import CheckCircleOutlineIcon from "@mui/icons-material/CheckCircleOutline";
import HelpOutlineIcon from "@mui/icons-material/HelpOutline";
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import { Box, Button, Checkbox, FormControlLabel, IconButton, MenuItem, Select, Stack, Tooltip, Typography } from "@mui/material";
import { useRef, useState, type ReactNode } from "react";
import { appEmitTo, appInvoke, currentWindowLabel, FAILURE_MESSAGE_EVENT } from "../../foundation/appInvoke";
import { ModalFrame } from "../../foundation/ModalFrame";
import { frontendLogger } from "../../foundation/frontendLogger";
import { useFileDrag } from "../../foundation/fileDrag";
import type { PageGeometry } from "../cueEditing/positionNormalisation";
import { showActions } from "../show/showActions";
import { getShowState, showFileOfState, showModel } from "../show/stores";
import {
  applyMergeArguments, categoryExists, destinationColour, fitMergedCues, destinationExists, incomingDestinations, incomingTimers, initialMergeChoices,
  mergeEnabled, NO_COLOUR, timerExists, type IncomingShow, type MergeChoices,
} from "./mergeModel";

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T | null>;
interface ApplyMerge { apply_merge(current: string, incoming: string, ...rest: readonly unknown[]): string }

const CATEGORY_CHOICES: [string, string, string][] = [
  ["keep", "Keep All", "Keep all from both files. If names conflict, both are kept."],
  ["overwrite", "Overwrite", "Replace the existing item with the incoming one."],
  ["favorExisting", "Favor Existing", "Keep the existing item. Skip the incoming one if it conflicts."],
  ["favorIncoming", "Favor Incoming", "Use the incoming item. Replace the existing one if it conflicts."],
  ["addNew", "Add as New", "Add the incoming item as new, even if one with the same identity already exists."],
];
const MISC_CHOICES: [string, string, string][] = [
  ["keepBoth", "Keep Both", "Keep both the existing and incoming items. The incoming one is added as new."],
  ["replace", "Replace", "Replace the existing item with the incoming one."],
];

interface Item { id: string; label: string; colour: string; exists: boolean }
type SetKey = "categories" | "timers" | "destinations";
type OptionKey = "categoryOptions" | "timerOptions" | "destinationOptions";

function MergeRow({ item, selected, option, choices, onToggle, onOption }: {
  item: Item; selected: boolean; option: string | undefined; choices: [string, string, string][]; onToggle(): void; onOption(v: string): void;
}) {
  const colour = selected ? (item.exists ? "warning" : "success") : "disabled";
  return (
    <Stack direction="row" alignItems="center" spacing={1}>
      <Checkbox checked={selected} onChange={onToggle} slotProps={{ input: { "aria-label": item.label } }} />
      <Box sx={{ width: 16, height: 16, borderRadius: "50%", bgcolor: item.colour, flexShrink: 0 }} />
      <Typography sx={{ flexGrow: 1 }}>{item.label}</Typography>
      <Tooltip title={item.exists ? "An item with the same name already exists." : "Select to add this item to your show"}>
        {item.exists ? <WarningAmberIcon color={colour} fontSize="small" /> : <CheckCircleOutlineIcon color={colour} fontSize="small" />}
      </Tooltip>
      <Select
        size="small"
        sx={{ minWidth: 160, height: 32 }}
        disabled={!selected || !item.exists}
        value={item.exists ? (option ?? "keep") : "new"}
        onChange={(e) => onOption(e.target.value)}
        inputProps={{ "aria-label": `Merge option for ${item.label}` }}
      >
        {item.exists
          ? choices.map(([value, text, tip]) => (
              <MenuItem key={value} value={value}><Tooltip title={tip} enterDelay={1000}><span>{text}</span></Tooltip></MenuItem>
            ))
          : <MenuItem value="new">Add as New</MenuItem>}
      </Select>
    </Stack>
  );
}

function Section({ title, onAll, onNone, children }: { title: string; onAll(): void; onNone(): void; children: ReactNode }) {
  return (
    <Box>
      <Stack direction="row" alignItems="center" spacing={1}>
        <Typography sx={{ fontWeight: 600, flexGrow: 1 }}>{title}</Typography>
        <Button size="small" onClick={onAll}>All</Button>
        <Button size="small" onClick={onNone}>None</Button>
      </Stack>
      {children}
    </Box>
  );
}

export interface MergeDialogProps {
  open: boolean;
  onClose(): void;
  invoke?: Invoke;
  module?: () => ApplyMerge;
  // This script's pages and the zoom, when a viewer shows it: merged cues are fitted onto them.
  scriptPages?: () => { pages: PageGeometry; zoom: number } | null;
}

export function MergeDialog({ open, onClose, invoke = appInvoke as Invoke, module = () => showModel() as unknown as ApplyMerge, scriptPages }: MergeDialogProps) {
  const [incoming, setIncoming] = useState<IncomingShow | null>(null);
  const [choices, setChoices] = useState<MergeChoices | null>(null);
  const [dragging, setDragging] = useState(false);
  // What the dialog holds at the moment a drag event comes, not as of the last render.
  const held = useRef<{ open: boolean; incoming: IncomingShow | null }>({ open, incoming: null });
  held.current.open = open;
  const close = () => {
    held.current.incoming = null;
    setDragging(false);
    setIncoming(null);
    setChoices(null);
    onClose();
  };
  const take = (reply: { showFile?: IncomingShow } | null) => {
    if (!reply?.showFile) return;
    held.current.incoming = reply.showFile;
    setIncoming(reply.showFile);
    setChoices(initialMergeChoices(reply.showFile));
  };
  const choose = () => void invoke<{ showFile?: IncomingShow }>("prepare_merge_wfx_file").then(take);
  const takesDrops = () => held.current.open && !held.current.incoming;
  useFileDrag({
    onActive: (active) => setDragging(active && takesDrops()),
    onDrop: (paths) => {
      const path = paths[0];
      if (takesDrops() && path?.toLowerCase().endsWith(".wfx"))
        void invoke<{ showFile?: IncomingShow }>("parse_wfx_file_from_path", { path }).then(take);
    },
  });

  const current = getShowState();
  const update = (change: (c: MergeChoices) => Partial<MergeChoices>) => setChoices((c) => (c ? { ...c, ...change(c) } : c));
  const toggle = (key: SetKey, id: string) =>
    update((c) => {
      const next = new Set(c[key]);
      if (!next.delete(id)) next.add(id);
      return { [key]: next };
    });
  const setOption = (key: OptionKey, id: string, value: string) => update((c) => ({ [key]: new Map([...c[key], [id, value]]) }) as Partial<MergeChoices>);

  const merge = () => {
    if (!incoming || !choices || !mergeEnabled(choices)) return;
    try {
      const result = JSON.parse(module().apply_merge(JSON.stringify(showFileOfState(getShowState())), JSON.stringify(incoming), ...applyMergeArguments(choices)));
      const script = scriptPages?.();
      const merged = script ? fitMergedCues(result, script.pages, script.zoom) : result;
      showActions.applyMerge(merged);
      close();
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error ?? "");
      frontendLogger.error("Merge failed:", error);
      void appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, `Error: ${text || "An unexpected error occurred"}`).catch(() => undefined);
    }
  };

  const section = (title: string, key: SetKey, optionKey: OptionKey, items: Item[], rowChoices: [string, string, string][]) => (
    <Section title={title} onAll={() => update(() => ({ [key]: new Set(items.map((i) => i.id)) }))} onNone={() => update(() => ({ [key]: new Set() }))}>
      {items.map((item) => (
        <MergeRow
          key={item.id}
          item={item}
          selected={choices![key].has(item.id)}
          option={choices![optionKey].get(item.id)}
          choices={rowChoices}
          onToggle={() => toggle(key, item.id)}
          onOption={(v) => setOption(optionKey, item.id, v)}
        />
      ))}
    </Section>
  );

  const named = (x: Record<string, unknown>, field: string) => String(x[field] ?? "");
  const colourOf = (x: Record<string, unknown>) => (typeof x.color === "string" && x.color ? x.color : NO_COLOUR);
  return (
    <ModalFrame
      open={open}
      onClose={close}
      size="md"
      title="Merge Show File"
      footer={
        <>
          <Button onClick={close}>Cancel</Button>
          <Button variant="contained" disabled={!mergeEnabled(choices)} onClick={merge}>Merge</Button>
        </>
      }
    >
      {!incoming || !choices ? (
        <Box
          role="button"
          tabIndex={0}
          onClick={choose}
          data-testid="merge-drop-zone"
          data-dragging={dragging}
          sx={{
            border: "2px dashed", borderColor: dragging ? "primary.main" : "divider", bgcolor: dragging ? "action.hover" : "transparent",
            borderRadius: 2, p: 4, textAlign: "center", cursor: "pointer", transition: "all 0.2s", "&:hover": { borderColor: "primary.main", bgcolor: "action.hover" },
          }}
        >
          <Typography>{dragging ? "Drop file to merge" : "Drop a show file here or click to choose a file"}</Typography>
          <Typography variant="caption">
            Choose a show file to import its cue categories, cues, timers, network destinations, and settings into your current project.
          </Typography>
        </Box>
      ) : (
        <Stack spacing={2}>
          {section("Merge Cue Categories:", "categories", "categoryOptions",
            (incoming.cueCategories ?? []).map((c) => ({ id: c.id, label: named(c, "fullName"), colour: colourOf(c), exists: categoryExists(current.cueCategories as never, c) })),
            CATEGORY_CHOICES)}
          {section("Merge Timers", "timers", "timerOptions",
            incomingTimers(incoming).map((t) => ({ id: t.id, label: named(t, "name"), colour: colourOf(t), exists: timerExists(current.settings.timers as never, t) })),
            MISC_CHOICES)}
          {section("Merge Network Destinations", "destinations", "destinationOptions",
            incomingDestinations(incoming).map((d) => ({ id: d.id, label: named(d, "name"), colour: destinationColour(named(d, "name")), exists: destinationExists(current.settings.networkDestinations as never, d) })),
            MISC_CHOICES)}
          <Box>
            <Typography sx={{ fontWeight: 600 }}>Merge Other Settings</Typography>
            <FormControlLabel
              control={<Checkbox checked={choices.mergeWarningIgnores} onChange={(e) => update(() => ({ mergeWarningIgnores: e.target.checked }))} />}
              label="Warning ignores"
            />
            <Typography variant="caption" component="p">Overwrite this show's disabled warning types with the incoming file's. Per-cue ignores travel with their cues automatically.</Typography>
            <FormControlLabel
              control={<Checkbox checked={choices.mergeDisplaySettings} onChange={(e) => update(() => ({ mergeDisplaySettings: e.target.checked }))} />}
              label="Display settings"
            />
            <Typography variant="caption" component="p">Overwrite cue size and page label size with the incoming file's.</Typography>
            <Stack direction="row" alignItems="center" spacing={1}>
              <Tooltip title="Merging shows documentation">
                <IconButton color="info" aria-label="Merging shows documentation" onClick={() => void invoke("open_documentation_window_command", { documentationType: "MergingShows" })}>
                  <HelpOutlineIcon />
                </IconButton>
              </Tooltip>
              <Typography variant="body2">To merge the PDF script from another show, use the Import PDF feature.</Typography>
            </Stack>
          </Box>
        </Stack>
      )}
    </ModalFrame>
  );
}
