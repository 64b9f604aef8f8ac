// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { decodeBase64 } from "./scriptPdf";

describe("the script's bytes as base64", () => {
  it.each([
    ["", []],
    ["JVBERi0=", [0x25, 0x50, 0x44, 0x46, 0x2d]],
    ["AP8Afw==", [0, 255, 0, 127]],
  ])("%j decodes to its bytes", (text, bytes) => {
    expect([...(decodeBase64(text) ?? [0xdead])]).toEqual(bytes);
  });
  it("a text that is not base64 is no PDF", () => {
    expect(decodeBase64("not base64!")).toBeNull();
  });
});
