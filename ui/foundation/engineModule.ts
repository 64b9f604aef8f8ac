// The engine's WebAssembly module as it is built: one classic script, kelm_wasm_bg.js, with the
// WebAssembly inside it, compiled while the script runs and leaving its raw bindings in the
// global `Module` (no code is made from strings: the pages' policy grants WebAssembly
// compilation only), and its JavaScript interface kelm_api.cjs, a CommonJS file that requires
// it. A page gets both as one script, which leaves the interface in a global; loaded by a
// <script> element ahead of the page's own module, the window replicas can exist before any
// screen code runs.
import type { Engine } from "./crdt/engine";

export const ENGINE_GLOBAL = "__wrenfoldEngine";

// The one script a page loads: the module, then the interface, given a `require` that yields
// the module and a `module` whose exports become the global.
export function engineScriptSource(moduleScript: string, apiScript: string): string {
  return [
    moduleScript,
    ";(function (require, module) {",
    apiScript,
    `\n})(function () { return Module; }, (globalThis.${ENGINE_GLOBAL} = { exports: {} }));`,
    `globalThis.${ENGINE_GLOBAL} = globalThis.${ENGINE_GLOBAL}.exports;`,
  ].join("\n");
}

// The interface left by the engine's script, if it has run.
export function loadedEngine(): Engine | undefined {
  const engine = (globalThis as Record<string, unknown>)[ENGINE_GLOBAL] as Engine | undefined;
  return engine && typeof engine.KelmDoc === "function" ? engine : undefined;
}

// Loads the engine's script from `url` by a <script> element.
export function loadEngineModule(url: string, doc: Document = document): Promise<Engine> {
  const already = loadedEngine();
  if (already) return Promise.resolve(already);
  return new Promise((resolve, reject) => {
    const script = doc.createElement("script");
    script.src = url;
    script.addEventListener("load", () => {
      const engine = loadedEngine();
      if (engine) resolve(engine);
      else reject(new Error(`${url} loaded but left no engine interface`));
    });
    script.addEventListener("error", () => reject(new Error(`${url} did not load`)));
    doc.head.appendChild(script);
  });
}
