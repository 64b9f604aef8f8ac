import { describe, expect, it } from "vitest";
import { bytesOfUserDefinedText, loadEngineModuleSync, USER_DEFINED_CHARSET, type SyncRequest } from "./engineModule";

// A module exporting add(a, b) = a + b, ending in a custom section whose bytes are all at or
// above 0x80, so a wrong byte mapping breaks the compile.
const ADD_MODULE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x60, 0x02, 0x7f, 0x7f, 0x01, 0x7f, 0x03, 0x02, 0x01,
  0x00, 0x07, 0x07, 0x01, 0x03, 0x61, 0x64, 0x64, 0x00, 0x00, 0x0a, 0x09, 0x01, 0x07, 0x00, 0x20, 0x00, 0x20, 0x01, 0x6a,
  0x0b, 0x00, 0x05, 0x01, 0x78, 0xff, 0x80, 0xc3,
]);

// What an engine answers for a user-defined-charset request: bytes >= 0x80 as U+F780..U+F7FF.
const asUserDefinedText = (bytes: Uint8Array) =>
  String.fromCharCode(...[...bytes].map((b) => (b >= 0x80 ? 0xf700 + b : b)));

function fakeRequest(status: number, body: Uint8Array) {
  const seen: { method?: string; url?: string; async?: boolean; mime?: string; sent: boolean } = { sent: false };
  const request: SyncRequest = {
    open(method, url, async) {
      Object.assign(seen, { method, url, async });
    },
    overrideMimeType(mime) {
      seen.mime = mime;
    },
    send() {
      seen.sent = true;
    },
    status,
    responseText: asUserDefinedText(body),
  };
  return { request, seen };
}

describe("the engine module's synchronous load", () => {
  it("maps every byte back from its user-defined character", () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(bytesOfUserDefinedText(asUserDefinedText(all))).toEqual(all);
  });

  it("fetches with one synchronous GET in the user-defined charset and instantiates at once", () => {
    const { request, seen } = fakeRequest(200, ADD_MODULE);
    const instance = loadEngineModuleSync("/assets/kelm_wasm_bg-x.wasm", {}, () => request);
    expect(seen).toEqual({ method: "GET", url: "/assets/kelm_wasm_bg-x.wasm", async: false, mime: USER_DEFINED_CHARSET, sent: true });
    expect((instance.exports.add as (a: number, b: number) => number)(2, 40)).toBe(42);
  });

  it.each([
    ["a missing file", 404, ADD_MODULE, "answered 404"],
    ["bytes that are no module", 200, new Uint8Array([0x3c, 0x68, 0x74, 0x6d, 0x6c]), WebAssembly.CompileError],
  ])("fails on %s, so the glue's module fails to evaluate", (_, status, body, text) => {
    const { request } = fakeRequest(status, body);
    expect(() => loadEngineModuleSync("/assets/kelm_wasm_bg-x.wasm", {}, () => request)).toThrow(text);
  });
});
