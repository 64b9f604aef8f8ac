// Two windows of one document, each with the page's sync module and its own replicas in the
// engine's WebAssembly build, against the real core (`wrenfold --headless`): edits travel
// window -> core -> other window, a dropped update is repaired by the version exchange, and an
// unknown protocol version makes a window re-sync once, concurrent moves of different cues
// keep both moves, and undo takes back a window's own edits, added and deleted cues included.
//
//   node window_sync_real_core.mjs KELM_API_CJS WRENFOLD SHOW_FILE UI_DIR
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, finishChecks } from "./checks.mjs";
import { bundleSyncModule, deepText as text, editRoot as edit, HeadlessCore, rootOf, until } from "./headless_core.mjs";
import { readUntil, staysFor } from "./waits.mjs";

const [engineFile, wrenfold, showFile, uiDir] = process.argv.slice(2);
const engine = createRequire(import.meta.url)(engineFile);

const root = mkdtempSync(join(tmpdir(), "wrenfold-sync-"));
// A copy of its own: a show open in another test's core at the same time would be reported as
// open elsewhere.
const show = join(root, "show.wfx");
copyFileSync(showFile, show);
const core = new HeadlessCore(wrenfold, [show], join(root, "core"));
core.send({ answer: false }); // the show's OSC server would listen on the network: keep it stopped
const bundle = bundleSyncModule(uiDir);
const call = (label, command, args) => core.call(label, command, args);
const coreText = (kind) => core.docText("Document:1-Pdf", engine, kind);
let dropNext = null; // (label, payload) -> true to drop one update event on its way
core.dropEvent = (page, record) => {
  if (!record.event.startsWith("crdt_update_") || !dropNext?.(page.label, record.payload)) return false;
  dropNext = null;
  return true;
};

// Each window is a page of its own, with its undo coordinator beside the show undo manager.
function openPage(label) {
  return core.openPage(label, bundle, engine, (page) => {
    page.coordinator = page.module.createUndoCoordinator(() => undefined);
    page.module.setShowUndoHooks({
      pushed: (onUndoStack) => page.coordinator.appStepPushed(onUndoStack),
      popped: (fromUndoStack) => page.coordinator.appStepPopped(fromUndoStack),
    });
  });
}

// The window's next edit begins an undo step of its own (its show undo manager's and its
// coordinator's newest step closed), however soon after its last it comes.
const closeStep = (page) => {
  page.module.showUndoManager().closeStep();
  page.coordinator.closeAppStep();
};
// The core's show once it equals every page's replica (or as it is after 20 s).
const settledCore = (...pages) => readUntil(() => coreText("show"), (t) => pages.every((p) => t === text(p.module.showDoc())));

try {
  await core.record((r) => r.kind === "ready", "the core is ready");
  const opened = await call("Document:1-Pdf", "open_widgets_window_command");
  check(opened.ok, `the widgets window opens (${JSON.stringify(opened.error ?? null)})`);
  const pdf = openPage("Document:1-Pdf");
  const widgets = openPage("Document:1-Widgets");
  await until(() => pdf.initialized && widgets.initialized, "both windows load their snapshots");

  // An edit in the Pdf window reaches the Widgets window with the Pdf window as its origin.
  edit(pdf, "defaultUsername", "Stage Manager");
  await until(() => rootOf(widgets).defaultUsername === "Stage Manager", "the Pdf window's edit reaches the Widgets window");
  const heard = widgets.events.find((e) => e.event === "crdt_update_1" && e.payload.update.length > 0);
  check(JSON.stringify(heard?.payload.origin) === JSON.stringify({ Frontend: { Document: { document_number: 1, window_type: "Pdf" } } }),
    `the update event names the Pdf window as its origin (${JSON.stringify(heard?.payload.origin)})`);
  check(heard?.payload.protocolVersion === 1 && heard?.payload.docKind === "show", "protocol version 1, show document");
  const coreShow = await settledCore(pdf, widgets);
  check(coreShow === text(pdf.module.showDoc()) && coreShow === text(widgets.module.showDoc()),
    "the core's show document and both replicas hold the same deep value");
  const state = await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" });
  check(state.value?.defaultUsername === "Stage Manager", "the core reads the edited show");

  // An update dropped on its way to the Widgets window is repaired by the version exchange.
  dropNext = (label, payload) => label === "Document:1-Widgets" && payload.update.length > 0;
  edit(pdf, "lostOnTheWay", 7);
  await until(() => widgets.dropped.length === 1, "the update to the Widgets window is dropped");
  check(rootOf(widgets).lostOnTheWay === undefined, "the Widgets window lacks the dropped edit");
  await until(() => rootOf(widgets).lostOnTheWay === 7, "the periodic exchange repairs the dropped edit");
  const repair = widgets.events.find((e) => e.target === "Document:1-Widgets" && e.payload.origin === "Backend" && e.payload.update.length > 0);
  check(repair !== undefined, "the repair came to the Widgets window alone as an update of origin Backend");
  check(!pdf.events.some((e) => e === repair), "the Pdf window did not get the Widgets window's repair");

  // Concurrent edits of different keys in both windows: both kept everywhere.
  edit(pdf, "fromPdf", 1);
  edit(widgets, "fromWidgets", 2);
  await until(() => rootOf(pdf).fromWidgets === 2 && rootOf(widgets).fromPdf === 1, "both concurrent edits reach both windows");
  const merged = await settledCore(pdf, widgets);
  check(merged === text(pdf.module.showDoc()) && merged === text(widgets.module.showDoc()), "three equal replicas after concurrent edits");

  // Two windows move different cues past each other at the same time (a move in the list is a
  // delete and an insert): both moves survive, and no cue is lost or doubled.
  const cuesOf = (page) => page.module.showDoc().toJSON().cues;
  const original = cuesOf(pdf);
  check(original.length >= 2, `the show has cues to move (${original.length})`);
  const move = (page, from, to) => {
    const doc = page.module.showDoc();
    const cue = cuesOf(page)[from];
    doc.getList("cues").delete(from, 1);
    doc.getList("cues").insert(to, cue);
    doc.commit();
  };
  const last = original.length - 1;
  move(pdf, 0, last);
  move(widgets, last, 0);
  const ids = (page) => cuesOf(page).map((c) => c.id).join(",");
  await until(() => ids(pdf) === ids(widgets) && cuesOf(pdf)[0].id === original[last].id && cuesOf(pdf).at(-1).id === original[0].id,
    "both windows end with both moves");
  const moved = cuesOf(pdf).map((c) => c.id);
  check(moved.length === original.length && new Set(moved).size === moved.length, `no cue lost or doubled (${moved})`);
  check(JSON.stringify([...moved].sort()) === JSON.stringify(original.map((c) => c.id).sort()), "the same cues as before");
  check(moved[0] === original[last].id && moved.at(-1) === original[0].id, "each window's move is kept");
  const afterMoves = await readUntil(() => call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" }),
    (r) => JSON.stringify(r.value?.cues.map((c) => c.id)) === JSON.stringify(moved));
  check(JSON.stringify(afterMoves.value?.cues.map((c) => c.id)) === JSON.stringify(moved), `the core reads the moved cues as a show (${afterMoves.error ?? ""})`);

  // Undo in a window takes back that window's own edits only, in order with its PDF steps.
  closeStep(pdf); // apart from the earlier edits
  edit(pdf, "undoMe", 1);
  edit(widgets, "keepMe", 2);
  await until(() => rootOf(pdf).keepMe === 2 && rootOf(widgets).undoMe === 1, "both edits reach both windows");
  closeStep(pdf);
  pdf.coordinator.registerPdfUndoHandler({
    undo: () => { pdf.coordinator.beginPdfOperation(); pdf.coordinator.endPdfOperation("undo"); },
    redo: () => { pdf.coordinator.beginPdfOperation(); pdf.coordinator.endPdfOperation("redo"); },
  });
  pdf.coordinator.recordPdfUndoStep(1, false); // an annotation made after the edit
  check(pdf.coordinator.nextUndoTarget() === "pdf", "the newer annotation is undone first");
  pdf.coordinator.pdfUndo();
  check(pdf.coordinator.nextUndoTarget() === "app", "then the window's own edit");
  check(pdf.module.showUndoManager().undo() === true, "the Pdf window undoes its edit");
  await until(() => rootOf(widgets).undoMe === undefined, "the undo reaches the Widgets window");
  check(rootOf(pdf).undoMe === undefined && rootOf(pdf).keepMe === 2 && rootOf(widgets).keepMe === 2,
    "the other window's edit stays");
  check(pdf.module.showUndoManager().undo() === true && rootOf(pdf).fromPdf === undefined && rootOf(pdf).keepMe === 2,
    "a further undo takes back the Pdf window's earlier edit, still not the other window's");
  check(pdf.module.showUndoManager().redo() === true && rootOf(pdf).fromPdf === 1, "redo puts it back");
  check(widgets.module.showUndoManager().canUndo(), "the Widgets window keeps its own step");
  const afterUndo = await settledCore(pdf);
  await until(() => text(widgets.module.showDoc()) === afterUndo, "the Widgets window settles on the core's state");
  check(afterUndo === text(pdf.module.showDoc()), "three equal replicas after undo and redo");
  const coreRoot = (await call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" })).value;
  check(coreRoot?.defaultUsername === "Stage Manager", "the core still reads the show");

  // Undo takes back an added and a deleted cue of this window alone, past the other window's
  // cue edits made since, and the core reads the result as a show.
  closeStep(pdf);
  const cueList = (page) => page.module.showDoc().getList("cues");
  const added = { ...cuesOf(pdf)[0], id: "00000000-0000-4000-8000-0000000009a1", cueNumber: "99" };
  const fromWidgets = { ...cuesOf(widgets)[0], id: "00000000-0000-4000-8000-0000000009a2", cueNumber: "98" };
  cueList(pdf).insert(1, added);
  pdf.module.showDoc().commit();
  await until(() => ids(widgets).includes(added.id), "the added cue reaches the Widgets window");
  closeStep(pdf); // a step of its own
  const removed = cuesOf(pdf)[0];
  cueList(pdf).delete(0, 1);
  pdf.module.showDoc().commit();
  await until(() => !ids(widgets).includes(removed.id), "the deletion reaches the Widgets window");
  cueList(widgets).insert(cuesOf(widgets).length, fromWidgets);
  widgets.module.showDoc().commit();
  await until(() => ids(pdf).includes(fromWidgets.id), "the Widgets window's cue reaches the Pdf window");
  check(pdf.module.showUndoManager().undo() === true, "the Pdf window undoes its deletion");
  check(cuesOf(pdf)[0]?.id === removed.id && JSON.stringify(cuesOf(pdf)[0]) === JSON.stringify(removed),
    "the deleted cue is back in its place with its content");
  check(pdf.module.showUndoManager().undo() === true && !ids(pdf).includes(added.id), "a further undo takes the added cue away");
  check(ids(pdf).includes(fromWidgets.id), "the Widgets window's cue stays");
  await until(() => ids(widgets) === ids(pdf), "both windows hold the same cues after the undos");
  const undoneCues = cuesOf(pdf).map((c) => c.id);
  check(new Set(undoneCues).size === undoneCues.length, `no cue doubled (${undoneCues})`);
  const coreCues = await readUntil(() => call("Document:1-Pdf", "get_crdt_root_state_command", { docKind: "show" }),
    (r) => JSON.stringify(r.value?.cues.map((c) => c.id)) === JSON.stringify(undoneCues));
  check(JSON.stringify(coreCues.value?.cues.map((c) => c.id)) === JSON.stringify(undoneCues),
    `the core reads the undone cues as a show (${coreCues.error ?? ""})`);
  check(pdf.module.showUndoManager().redo() === true && ids(pdf).includes(added.id), "redo adds the cue again");
  await until(() => ids(widgets) === ids(pdf), "the redo reaches the Widgets window");
  check(text(pdf.module.showDoc()) === (await settledCore(pdf, widgets)), "three equal replicas after the cue undos");

  // An update event of another protocol version makes the window re-sync once, then is ignored.
  const snapshotsBefore = pdf.calls.filter((c) => c.command === "get_crdt_snapshot_command").length;
  const foreign = { origin: "Backend", docKind: "show", update: [1, 2, 3], vv: [], protocolVersion: 2 };
  pdf.listeners.get("crdt_update_1")(foreign);
  pdf.listeners.get("crdt_update_1")(foreign);
  const resyncs = () => pdf.calls.filter((c) => c.command === "get_crdt_snapshot_command").length - snapshotsBefore;
  await readUntil(resyncs, (n) => n >= 1);
  check(await staysFor(() => resyncs() === 1, 500),
    "protocol version 2 gives exactly one re-sync");
  check(pdf.failures.filter((f) => f === "Re-syncing document").length === 1, "the window shows \"Re-syncing document\" once");
  check(text(pdf.module.showDoc()) === (await coreText("show")), "the re-synced replica still equals the core");

  // The Widgets window's page is loaded again (a reload) after its page had reset its replicas
  // up to generation 5: the core keeps that record while the window lives, and the new page's
  // edits still reach it.
  const predecessor = await call("Document:1-Widgets", "sync_crdt_vv_command",
    { docKind: "show", vv: Array.from(widgets.module.showDoc().version().encode()), generation: 5 });
  check(predecessor.ok, `the predecessor's generation 5 is recorded (${JSON.stringify(predecessor.error ?? null)})`);
  widgets.sync.stop();
  const reloaded = openPage("Document:1-Widgets");
  await until(() => reloaded.initialized, "the reloaded Widgets page loads its snapshots");
  edit(reloaded, "afterReload", 3);
  const heardAfterReload = await readUntil(() => coreText("show"), (t) => t.includes('"afterReload"'));
  check(heardAfterReload.includes('"afterReload"'), "the reloaded page's edit reaches the core");
  await until(() => rootOf(pdf).afterReload === 3, "and the other window");

  // A message of an older replica generation is dropped without an error: nothing to show the
  // person, and nothing answered for it.
  const stale = await call("Document:1-Pdf", "sync_crdt_vv_command", { docKind: "show", vv: [0], generation: 0 });
  check(stale.ok && stale.value === null, `a stale generation is dropped quietly (${JSON.stringify(stale)})`);
  check(pdf.logs.filter((l) => l.startsWith("error from")).length === 0, `no command of the windows failed (${pdf.logs})`);
} catch (error) {
  check(false, `run: ${error?.stack ?? error}`);
} finally {
  await core.stop();
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
