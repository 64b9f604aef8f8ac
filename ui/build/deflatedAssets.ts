// Imports written "FILE?deflated" answer the address of FILE packed as a raw DEFLATE stream
// (assets/NAME-HASH.deflate). A page that must read a large file with a synchronous request
// (the engine's module) reads about a third of the bytes and unpacks them itself: the browser
// turns a synchronous answer into text at about ten bytes per microsecond, far slower than the
// page unpacks it.
import { readFileSync } from "node:fs";
import { basename, extname } from "node:path";
import { deflateRawSync } from "node:zlib";
import type { Plugin } from "vite";

const QUERY = "?deflated";

export function deflatedBytes(bytes: Uint8Array): Buffer {
  return deflateRawSync(bytes, { level: 9, memLevel: 9 });
}

export function deflatedAssets(): Plugin {
  return {
    name: "wrenfold-deflated-assets",
    enforce: "pre",
    apply: "build",
    load(id) {
      if (!id.endsWith(QUERY)) return null;
      const file = id.slice(0, -QUERY.length);
      const reference = this.emitFile({
        type: "asset",
        name: `${basename(file, extname(file))}.deflate`,
        source: deflatedBytes(readFileSync(file)),
      });
      return `export default import.meta.ROLLUP_FILE_URL_${reference};`;
    },
  };
}
