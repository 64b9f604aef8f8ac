// The page half of the shell test: calls commands through the bridge, hears an event, and
// reports everything back to the core.
import { currentWindow, invoke, isInShell, listen } from "./bridge.js";

const status = document.getElementById("status");
const show = (line) => { status.textContent += "\n" + line; };

async function failure(call) {
  try {
    await call();
    return null;
  } catch (error) {
    return error;
  }
}

async function main() {
  const self = currentWindow();
  await listen("DemoEvent", async (event) => {
    show("event " + JSON.stringify(event.payload));
    await invoke("report_event", { payload: event.payload, target: event.target });
  }, { target: { kind: "Window", label: self.label } });

  const sum = await invoke("demo_add", { a: 2, b: 3 });
  show("sum " + sum);
  const unknown = await failure(() => invoke("no_such_command"));
  const refused = await failure(() => invoke("plugin:window|set_title", { title: "x" }));
  const title = await self.title();
  const initialized = window.__wrenfoldTestInit ?? null;
  // A WebAssembly file as the pages fetch theirs: its content type, and whether it compiles as it
  // streams in (which the browser allows only for "application/wasm").
  const wasmType = (await fetch("empty.wasm")).headers.get("Content-Type");
  const wasmStreamed = await WebAssembly.compileStreaming(fetch("empty.wasm")).then(() => true, (error) => String(error));
  await invoke("report", { sum, unknown, refused, title, initialized, label: self.label, inShell: isInShell(), wasmType, wasmStreamed });
}

main().catch((error) => show("failed: " + error));
