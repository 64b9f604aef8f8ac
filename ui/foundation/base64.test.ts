import { describe, expect, it } from "vitest";
import { decodeBase64, encodeBase64 } from "./base64";

describe("PDF bytes as base64", () => {
  it("round-trips every byte value, across the slices of a long script", () => {
    const bytes = Uint8Array.from({ length: 0x8000 * 2 + 7 }, (_, i) => (i * 31) % 256);
    const text = encodeBase64(bytes);
    expect(text).toHaveLength(Math.ceil(bytes.length / 3) * 4);
    expect(decodeBase64(text)).toEqual(bytes);
    expect(encodeBase64(new Uint8Array())).toBe("");
    // The standard alphabet and padding, as the core reads them.
    expect(encodeBase64(Uint8Array.from([0, 1, 2, 253, 254, 255, 80]))).toBe("AAEC/f7/UA==");
    expect(decodeBase64("not base64!")).toBeNull();
  });
});
