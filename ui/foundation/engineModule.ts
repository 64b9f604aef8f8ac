// The engine's WebAssembly module (kelm_wasm_bg) as a page loads it from the asset table: its
// WebAssembly file, packed as a raw DEFLATE stream (a synchronous answer becomes text far more
// slowly than it unpacks), fetched by a synchronous request, unpacked, compiled and instantiated at once and
// handed to the module's script factory, so that a window replica is made at once whenever it
// is first needed. The JavaScript interface (kelm_api.cjs) is then built on the module's bindings.
//
// A departure, for the time a window takes to show its show: the module is not loaded while the
// page's shared module is evaluated but when a replica is first needed, in the background
// (loadEngineAsync: fetched, unpacked and compiled off the page's thread) once a window that
// shows the core's tree of its show is idle, or synchronously when something edits first.
import { Inflate } from "pako/lib/inflate.js";

import type { Engine } from "./crdt/engine";

// Where the loaded interface is kept (the page's tests read it too).
export const ENGINE_GLOBAL = "__wrenfoldEngine";

type Imports = WebAssembly.Imports;
type ReceiveInstance = (instance: WebAssembly.Instance, module?: WebAssembly.Module) => void;
// The script glue's factory (MODULARIZE): it fills the object it is given with the bindings.
export type EngineFactory = (raw: { instantiateWasm(imports: Imports, receive: ReceiveInstance): WebAssembly.Exports }) => unknown;
export type CreateKelmApi = (raw: unknown) => Engine;

// A synchronous GET of the bytes at url (read as 8-bit text: each character's low byte).
export function fetchBytesSync(url: string, Request: typeof XMLHttpRequest = XMLHttpRequest): Uint8Array {
  const request = new Request();
  request.open("GET", url, false);
  request.overrideMimeType("text/plain; charset=x-user-defined");
  request.send();
  if (request.status !== 0 && (request.status < 200 || request.status > 299)) {
    throw new Error(`Failed to load the engine module ${url}: ${request.status} ${request.statusText}`);
  }
  const text = request.responseText;
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

// A module packs to about 37% of its size: one output buffer of four times the packed size
// holds it whole (a first unpacking, before the library's code is optimised, took about two
// thirds of the time it took in the library's default 16 kB pieces joined at the end).
const UNPACKED_SIZE_GUESS = 4;

// The bytes of a raw DEFLATE stream; a damaged one fails naming where it came from.
export function unpackModule(packed: Uint8Array, url: string): Uint8Array {
  const inflator = new Inflate({ raw: true, chunkSize: Math.max(packed.length * UNPACKED_SIZE_GUESS, 1 << 16) });
  inflator.push(packed, true);
  if (inflator.err) throw new Error(`The engine module ${url} is damaged: ${inflator.msg}`);
  return inflator.result;
}

// Compiles and instantiates the module synchronously and builds the interface on it.
export function instantiateEngineSync(bytes: Uint8Array, factory: EngineFactory, createKelmApi: CreateKelmApi): Engine {
  return engineOfModule(new WebAssembly.Module(bytes as BufferSource), factory, createKelmApi);
}

function engineOfModule(compiled: WebAssembly.Module, factory: EngineFactory, createKelmApi: CreateKelmApi): Engine {
  const raw = {
    instantiateWasm(imports: Imports, receive: ReceiveInstance) {
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    },
  };
  // The factory runs the module's start-up before it returns: nothing in it waits.
  factory(raw);
  return createKelmApi(raw);
}

export function loadedEngine(): Engine | undefined {
  return (globalThis as Record<string, unknown>)[ENGINE_GLOBAL] as Engine | undefined;
}

const keep = (engine: Engine): Engine => ((globalThis as Record<string, unknown>)[ENGINE_GLOBAL] = engine);

// `url` answers the module's file packed as a raw DEFLATE stream.
export function loadEngineSync(url: string, factory: EngineFactory, createKelmApi: CreateKelmApi): Engine {
  return loadedEngine() ?? keep(instantiateEngineSync(unpackModule(fetchBytesSync(url), url), factory, createKelmApi));
}

// The same load without holding the page's thread for long: the browser fetches and unpacks the
// stream and compiles the module in the background; only the instantiation runs on the thread.
// A synchronous load that came first meanwhile is kept.
export async function loadEngineAsync(url: string, factory: EngineFactory, createKelmApi: CreateKelmApi): Promise<Engine> {
  const already = loadedEngine();
  if (already) return already;
  const response = await fetch(url);
  if (!response.ok || !response.body) throw new Error(`Failed to load the engine module ${url}: ${response.status} ${response.statusText}`);
  let bytes: ArrayBuffer;
  try {
    bytes = await new Response(response.body.pipeThrough(new DecompressionStream("deflate-raw"))).arrayBuffer();
  } catch (error) {
    throw new Error(`The engine module ${url} is damaged: ${String(error)}`);
  }
  const compiled = await WebAssembly.compile(bytes);
  return loadedEngine() ?? keep(engineOfModule(compiled, factory, createKelmApi));
}
