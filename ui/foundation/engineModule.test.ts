import { afterEach, describe, expect, it, vi } from "vitest";

import { ENGINE_GLOBAL, fetchBytesSync, instantiateEngineSync, loadEngineAsync, loadEngineSync, loadedEngine, unpackModule, type EngineFactory } from "./engineModule";

// The smallest WebAssembly module: the header, no sections.
const EMPTY_MODULE = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];

// A synchronous request that answers with the given status and the bytes as 8-bit text, the
// way a browser hands out a binary answer read with charset x-user-defined (high bytes in the
// private use area).
function fakeRequest(status: number, bytes: number[], statusText = "") {
  const opened: unknown[][] = [];
  class Request {
    status = status;
    statusText = statusText;
    responseText = String.fromCharCode(...bytes.map((b) => (b >= 0x80 ? 0xf700 + b : b)));
    mime = "";
    open(...args: unknown[]) {
      opened.push(args);
    }
    overrideMimeType(type: string) {
      this.mime = type;
    }
    send() {
      opened.push([this.mime]);
    }
  }
  return { Request: Request as unknown as typeof XMLHttpRequest, opened };
}

// The bytes packed as the build packs the module: a raw DEFLATE stream.
async function deflated(bytes: ArrayLike<number>): Promise<Uint8Array> {
  const stream = new Blob([new Uint8Array(Array.from(bytes))]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The glue's way: it asks for the instance, then leaves its bindings on the object it was given.
const factory: EngineFactory = (raw) => {
  const exports = raw.instantiateWasm({}, () => undefined);
  Object.assign(raw, { exportsSeen: exports, RawKelmDoc: class {} });
  return Promise.resolve(raw);
};

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[ENGINE_GLOBAL];
});

describe("the engine module", () => {
  it("is fetched by one synchronous request, its bytes taken from the 8-bit text", () => {
    const { Request, opened } = fakeRequest(200, [0, 0x61, 0xff, 0x80]);
    expect([...fetchBytesSync("/assets/kelm_wasm_bg-1.wasm", Request)]).toEqual([0, 0x61, 0xff, 0x80]);
    expect(opened).toEqual([["GET", "/assets/kelm_wasm_bg-1.wasm", false], ["text/plain; charset=x-user-defined"]]);
    // A page read from files answers status 0.
    expect(fetchBytesSync("/x.wasm", fakeRequest(0, [1]).Request)).toEqual(new Uint8Array([1]));
  });

  it.each([
    [404, "Not Found"],
    [500, "Internal Server Error"],
  ])("fails naming the address and the status %s", (status, text) => {
    expect(() => fetchBytesSync("/assets/kelm_wasm_bg-1.wasm", fakeRequest(status, [], text).Request)).toThrow(
      `Failed to load the engine module /assets/kelm_wasm_bg-1.wasm: ${status} ${text}`,
    );
  });

  it("is compiled and instantiated at once, and the interface built on its bindings before the call returns", () => {
    let given: Record<string, unknown> | null = null;
    const engine = instantiateEngineSync(new Uint8Array(EMPTY_MODULE), factory, (raw) => {
      given = raw as Record<string, unknown>;
      return { KelmDoc: class {} } as never;
    });
    expect(engine.KelmDoc).toBeTypeOf("function");
    expect(given!.RawKelmDoc).toBeTypeOf("function");
    expect(given!.exportsSeen).toEqual({});
  });

  it("is unpacked from the raw DEFLATE stream it is served as, and a damaged stream fails naming its address", async () => {
    const module = new Uint8Array(4096).map((_, i) => (i * 7) % 251);
    expect(unpackModule(await deflated(module), "/e.deflate")).toEqual(module);
    expect(() => unpackModule(new Uint8Array([0xff, 0xff, 0xff]), "/e.deflate")).toThrow("The engine module /e.deflate is damaged: invalid block type");
  });

  it("loads once per page", async () => {
    const { Request } = fakeRequest(200, [...(await deflated(EMPTY_MODULE))]);
    const original = globalThis.XMLHttpRequest;
    globalThis.XMLHttpRequest = Request;
    try {
      const engine = loadEngineSync("/e.wasm", factory, () => ({ KelmDoc: class {} }) as never);
      expect(loadedEngine()).toBe(engine);
      expect(loadEngineSync("/e.wasm", factory, () => ({}) as never)).toBe(engine);
    } finally {
      globalThis.XMLHttpRequest = original;
    }
  });

  it("loads in the background from the same packed file, keeping an engine loaded before, and fails naming the address", async () => {
    const api = () => ({ KelmDoc: class {} }) as never;
    const packed = await deflated(EMPTY_MODULE);
    const fetched: string[] = [];
    const answer = (response: () => Response) =>
      vi.spyOn(globalThis, "fetch").mockImplementation(async (url) => {
        fetched.push(String(url));
        return response();
      });
    answer(() => new Response(packed as BlobPart));
    const engine = await loadEngineAsync("/e.deflate", factory, api);
    expect([fetched, loadedEngine() === engine]).toEqual([["/e.deflate"], true]);
    expect(await loadEngineAsync("/e.deflate", factory, api)).toBe(engine);
    expect(fetched).toHaveLength(1);
    delete (globalThis as Record<string, unknown>)[ENGINE_GLOBAL];
    answer(() => new Response("", { status: 404, statusText: "Not Found" }));
    await expect(loadEngineAsync("/e.deflate", factory, api)).rejects.toThrow("Failed to load the engine module /e.deflate: 404 Not Found");
    answer(() => new Response(new Uint8Array([0xff, 0xff, 0xff])));
    await expect(loadEngineAsync("/e.deflate", factory, api)).rejects.toThrow("The engine module /e.deflate is damaged");
    expect(loadedEngine()).toBeUndefined();
  });

  it("refuses bytes that are no module", () => {
    expect(() => instantiateEngineSync(new Uint8Array([1, 2, 3]), factory, () => ({}) as never)).toThrow(WebAssembly.CompileError);
  });
});
