import { afterEach, describe, expect, it } from "vitest";
import { ENGINE_GLOBAL, engineScriptSource, loadEngineModule, loadedEngine } from "./engineModule";

// Stand-ins of the two built files, of the same shape: a classic script leaving its bindings in
// `Module`, and a CommonJS interface requiring it.
const MODULE_SCRIPT = "var Module = { add: function (a, b) { return a + b; } };";
const API_SCRIPT = `'use strict';
const raw = require('./kelm_wasm_bg.js');
class KelmDoc { sum(a, b) { return raw.add(a, b); } }
module.exports = { KelmDoc, VersionVector: {} };`;

// Runs a script as a page would, at the top level of the global scope.
const runScript = (source: string) => (0, eval)(source);

// A document whose appended script runs `source` (or fails to load) when asked.
function fakeDocument() {
  const appended: HTMLScriptElement[] = [];
  const doc = {
    createElement: (tag: string) => document.createElement(tag),
    head: { appendChild: (script: HTMLScriptElement) => appended.push(script) },
  } as unknown as Document;
  return { doc, appended };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[ENGINE_GLOBAL];
  delete (globalThis as Record<string, unknown>).Module;
});

describe("the engine module as it is built", () => {
  it("joins the module and its interface into one script that leaves the interface in a global", () => {
    expect(loadedEngine()).toBeUndefined();
    runScript(engineScriptSource(MODULE_SCRIPT, API_SCRIPT));
    const engine = loadedEngine() as unknown as { KelmDoc: new () => { sum(a: number, b: number): number } };
    expect(new engine.KelmDoc().sum(2, 40)).toBe(42);
  });

  it("loads that script by one script element and answers with its interface", async () => {
    const { doc, appended } = fakeDocument();
    const loading = loadEngineModule("/assets/kelm_engine-x.js", doc);
    expect(appended.map((s) => s.getAttribute("src"))).toEqual(["/assets/kelm_engine-x.js"]);
    runScript(engineScriptSource(MODULE_SCRIPT, API_SCRIPT));
    appended[0].dispatchEvent(new Event("load"));
    const engine = await loading;
    expect(engine).toBe(loadedEngine());
    // Once loaded, no second script is added.
    await expect(loadEngineModule("/assets/kelm_engine-x.js", doc)).resolves.toBe(engine);
    expect(appended).toHaveLength(1);
  });

  it.each([
    ["a script that fails to load", "error", undefined, "did not load"],
    ["a script whose interface throws", "load", "throw new Error('no memory');", "left no engine interface"],
  ])("rejects %s", async (_, event, api, message) => {
    const { doc, appended } = fakeDocument();
    const loading = loadEngineModule("/assets/kelm_engine-x.js", doc);
    if (api) expect(() => runScript(engineScriptSource(MODULE_SCRIPT, api))).toThrow("no memory");
    appended[0].dispatchEvent(new Event(event));
    await expect(loading).rejects.toThrow(message);
  });
});
