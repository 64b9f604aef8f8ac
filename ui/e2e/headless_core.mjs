// One `wrenfold --headless` program for the end-to-end scripts, with windows whose pages run the
// page's CRDT sync module on the engine's WebAssembly build. Several cores may run side by side:
// each has its own settings and state folders under `folder`.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { check } from "./checks.mjs";
import { kActionMs } from "./waits.mjs";

const require = createRequire(import.meta.url);

export { sleep, until, within } from "./waits.mjs";

// A document's deep value with the keys of its maps sorted, so that equal states compare equal
// as text.
const canonical = (v) =>
  Array.isArray(v) ? v.map(canonical) : v && typeof v === "object"
    ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical(v[k])])) : v;
export const deepText = (doc) => JSON.stringify(canonical(doc.toJSON()));

// The show's root map in a page's replica, and a committed edit of one of its keys.
export const rootOf = (page) => page.module.showDoc().toJSON().root ?? {};
export function editRoot(page, key, value) {
  const doc = page.module.showDoc();
  doc.getMap("root").set(key, value);
  doc.commit();
}

// The page's sync module as one CommonJS text; each page loads a copy of its own, so that each
// holds its own replicas, generation and undo managers as a separate page would.
export function bundleSyncModule(uiDir) {
  const esbuild = require(join(uiDir, "node_modules", "esbuild"));
  return esbuild.buildSync({
    stdin: {
      contents: 'export { startWindowCrdtSync } from "./windowCrdtSync";' +
        'export { installEngine, showDoc, showUndoManager, setShowUndoHooks } from "./replicas";' +
        'export { createUndoCoordinator } from "./undoCoordinator";',
      resolveDir: join(uiDir, "foundation", "crdt"),
      loader: "ts",
    },
    bundle: true, format: "cjs", platform: "node", write: false,
  }).outputFiles[0].text;
}

export class HeadlessCore {
  constructor(wrenfold, args, folder) {
    mkdirSync(folder, { recursive: true });
    this.folder = folder;
    this.records = [];
    this.pages = [];
    this.pending = new Map();
    this.nextId = 1;
    // (page, record) -> true to drop one event on its way to the page.
    this.dropEvent = null;
    this.process = spawn(wrenfold, ["--headless", ...args], {
      stdio: ["pipe", "pipe", "inherit"],
      env: { ...process.env, XDG_CONFIG_HOME: join(folder, "config"), XDG_STATE_HOME: join(folder, "state") },
    });
    this.exited = once(this.process, "exit");
    createInterface({ input: this.process.stdout }).on("line", (line) => this.#take(JSON.parse(line)));
  }

  #take(record) {
    this.records.push(record);
    if (record.kind === "result" && this.pending.has(record.id)) {
      this.pending.get(record.id)(record);
      this.pending.delete(record.id);
    }
    if (record.kind !== "event") return;
    for (const page of this.pages) {
      if (record.target !== null && record.target !== page.label) continue;
      if (this.dropEvent?.(page, record)) {
        page.dropped.push(record.payload);
        continue;
      }
      page.events.push(record);
      page.listeners.get(record.event)?.(record.payload);
    }
  }

  send(line) {
    this.process.stdin.write(JSON.stringify(line) + "\n");
  }

  // The result record of a command called as the window `label`.
  call(label, command, args = {}) {
    const id = this.nextId++;
    this.send({ window: label, command, args, id });
    return new Promise((resolve) => this.pending.set(id, resolve));
  }

  // The first record that `match` takes, waiting up to `ms` for it.
  async record(match, what, ms = kActionMs) {
    const end = Date.now() + ms;
    for (;;) {
      const found = this.records.find(match);
      if (found) return found;
      if (Date.now() > end) throw new Error(`${this.folder}: never saw ${what}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // A page of the window `label` with the sync module of `bundle` on `engine`; its replicas are
  // initialized once `page.initialized` is true. `setup(page)` runs before the sync starts.
  // The page keeps the events it got (and those dropped), the commands it called, the failures
  // it showed and the lines it logged, failed commands included.
  openPage(label, bundle, engine, setup = () => {}) {
    const file = join(this.folder, `page-${this.pages.length}.cjs`);
    writeFileSync(file, bundle);
    const page = {
      label, module: require(file), listeners: new Map(), events: [], dropped: [], calls: [], failures: [], logs: [],
      initialized: false,
    };
    page.module.installEngine(engine);
    setup(page);
    const deps = {
      invoke: async (command, args, options) => {
        page.calls.push({ command, args });
        const r = await this.call(label, command, args);
        if (r.ok) return r.value ?? null;
        options?.onError?.(r.error);
        page.logs.push(`error from ${command}: ${r.error}`);
        return null;
      },
      listen: async (event, handler) => {
        page.listeners.set(event, handler);
        return () => page.listeners.delete(event);
      },
      showFailure: (text) => page.failures.push(text),
      log: { warn: (...v) => page.logs.push(v.join(" ")), error: (...v) => page.logs.push(v.join(" ")) },
    };
    page.sync = page.module.startWindowCrdtSync(deps, label, (v) => (page.initialized = v));
    this.pages.push(page);
    return page;
  }

  // The deep value of the core's document of `docKind` as the window `label` reads it.
  async docText(label, engine, docKind = "show") {
    const r = await this.call(label, "get_crdt_snapshot_command", { docKind });
    const doc = new engine.KelmDoc();
    doc.import(Uint8Array.from(r.value));
    return deepText(doc);
  }

  // Ends the program's input (its exit request) and waits for it to go.
  async stop() {
    for (const page of this.pages) page.sync?.stop();
    this.process.stdin.end();
    await Promise.race([this.exited, new Promise((r) => setTimeout(r, 5000))]);
    this.process.kill();
  }
}
