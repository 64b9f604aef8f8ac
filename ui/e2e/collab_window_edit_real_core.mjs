// Three instances of the real core (`wrenfold --headless`) in one collaboration session on
// loopback: a host and two clients that joined it, each with a page running the page's sync
// module on the engine's WebAssembly build. An edit made in a client's window reaches the host's
// window at once and the other client's within the version-vector repair interval; an edit in
// the host's window reaches both clients; all replicas end equal.
//
//   node collab_window_edit_real_core.mjs KELM_API_CJS WRENFOLD SHOW_FILE UI_DIR
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, finishChecks } from "./checks.mjs";
import { bundleSyncModule, deepText, editRoot as edit, HeadlessCore, rootOf, within } from "./headless_core.mjs";
import { kActionMs, readUntil } from "./waits.mjs";

const [engineFile, wrenfold, showFile, uiDir] = process.argv.slice(2);
const engine = createRequire(import.meta.url)(engineFile);
const DOC = "Document:1-Pdf";
// The clients' version vectors go to the host this often; a host leaves what one client sent to
// that exchange before the others have it for sure.
const REPAIR_INTERVAL_MS = 15000;

const root = mkdtempSync(join(tmpdir(), "wrenfold-collab-"));
const cores = [];
try {
  const bundle = bundleSyncModule(uiDir);
  const saved = join(root, "host.wfx");
  copyFileSync(showFile, saved);
  const host = new HeadlessCore(wrenfold, [saved], join(root, "host"));
  cores.push(host);
  await host.record((r) => r.kind === "ready", "ready");
  await host.call("Welcome", "set_username_command", { username: "Mina" });
  const hosting = await host.call(DOC, "start_collaboration_server_command");
  check(hosting.ok, `the host starts hosting (${hosting.error ?? ""})`);
  const socket = await host.record((r) => r.kind === "event" && r.event === "CollabServerSocketChange" && r.payload,
    "the hosting address");
  const port = Number(socket.payload.split(":").at(-1));

  const clients = [];
  for (const name of ["Ana", "Ben"]) {
    const client = new HeadlessCore(wrenfold, [], join(root, name));
    cores.push(client);
    await client.record((r) => r.kind === "ready", "ready");
    await client.call("Welcome", "set_username_command", { username: name });
    const joined = await client.call("Welcome", "join_collaboration_server_command", { address: "127.0.0.1", port });
    check(joined.ok, `${name} joins the host (${joined.error ?? ""})`);
    clients.push(client);
  }
  const [ana, ben] = clients;
  const hostPage = host.openPage(DOC, bundle, engine);
  const anaPage = ana.openPage(DOC, bundle, engine);
  const benPage = ben.openPage(DOC, bundle, engine);
  const pages = [hostPage, anaPage, benPage];
  check((await within(() => pages.every((p) => p.initialized), kActionMs)) !== null, "every window loads its replicas");
  const hostText = deepText(hostPage.module.showDoc());
  check(pages.every((p) => deepText(p.module.showDoc()) === hostText), "the clients' windows start from the host's show");

  // A client's window edit: to the host at once, to the other client within the repair interval.
  edit(anaPage, "fromAna", "blue gel on LX 12");
  const toHost = await within(() => rootOf(hostPage).fromAna === "blue gel on LX 12", 5000);
  check(toHost !== null, `the edit in Ana's window reaches the host's window (${toHost} ms)`);
  const toBen = await within(() => rootOf(benPage).fromAna === "blue gel on LX 12", REPAIR_INTERVAL_MS + 5000);
  check(toBen !== null, `the edit in Ana's window reaches Ben's window within the repair interval (${toBen} ms)`);

  // And back: the host's window edit reaches both clients' windows.
  edit(hostPage, "fromHost", 3);
  const back = await within(() => rootOf(anaPage).fromHost === 3 && rootOf(benPage).fromHost === 3, 5000);
  check(back !== null, `the edit in the host's window reaches both clients' windows (${back} ms)`);

  // Concurrent edits in both clients' windows are both kept everywhere.
  edit(anaPage, "sameTime", "Ana");
  edit(benPage, "alsoSameTime", "Ben");
  const both = await within(() => pages.every((p) => rootOf(p).sameTime === "Ana" && rootOf(p).alsoSameTime === "Ben"),
    REPAIR_INTERVAL_MS + 5000);
  check(both !== null, `concurrent edits of both clients reach every window (${both} ms)`);
  const pageTexts = pages.map((p) => deepText(p.module.showDoc()));
  // The cores have the windows' edits once they hold what the windows hold (or as they are then).
  const texts = await readUntil(() => Promise.all(cores.map((core) => core.docText(DOC, engine))), (all) => all.every((t) => t === pageTexts[0]));
  check(texts.every((t) => t === texts[0]) && pageTexts.every((t) => t === texts[0]),
    "three cores and three windows hold one deep value");
  const read = await ben.call(DOC, "get_crdt_root_state_command", { docKind: "show" });
  check(read.ok && read.value?.cues?.length > 0, "the client's core still reads the merged show");
  ["host", "Ana", "Ben"].forEach((name, i) =>
    check([...pages[i].failures, ...pages[i].logs].length === 0,
      `no failure in the window of ${name}'s core: ${[...pages[i].failures, ...pages[i].logs]}`));
} catch (error) {
  check(false, `run: ${error?.stack ?? error}`);
} finally {
  await Promise.all(cores.map((core) => core.stop()));
  rmSync(root, { recursive: true, force: true });
}
finishChecks();
