/// <reference types="vite/client" />

// The shared show-model module's script glue (Emscripten, MODULARIZE), made by the build.
declare module "@wrenfold/show-model/src_wasm_bg.js" {
  const factory: import("./foundation/srcCommonModule").ModuleFactory;
  export default factory;
}
