/// <reference types="vite/client" />

// The shared show-model module's script glue (Emscripten, MODULARIZE), made by the build.
declare module "@wrenfold/show-model/src_wasm_bg.js" {
  const factory: import("./foundation/srcCommonModule").ModuleFactory;
  export default factory;
}

// The engine's module for the pages (Emscripten, MODULARIZE) and its JavaScript interface.
declare module "@wrenfold/engine/kelm_wasm_bg.js" {
  const factory: import("./foundation/engineModule").EngineFactory;
  export default factory;
}
declare module "@wrenfold/engine-api" {
  export const createKelmApi: import("./foundation/engineModule").CreateKelmApi;
}

// The address of a file packed as a raw DEFLATE stream (build/deflatedAssets.ts).
declare module "*?deflated" {
  const url: string;
  export default url;
}

// The unpacking half of the DEFLATE library (CommonJS, without types of its own).
declare module "pako/lib/inflate.js" {
  export class Inflate {
    constructor(options: { raw?: boolean; chunkSize?: number });
    push(data: Uint8Array, last: boolean): boolean;
    err: number;
    msg: string;
    result: Uint8Array;
  }
}
