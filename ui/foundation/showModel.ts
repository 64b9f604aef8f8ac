// The page's one loader of the shared show-model module, from the files the build put under
// /assets/ (the script glue and the WebAssembly file, each with a content hash in its name).
import wasmUrl from "@wrenfold/show-model/src_wasm_bg.wasm?url";
import { createSrcCommonModuleLoader, parseWindowLabelWith, stringifyWindowLabelWith, type JsonValue } from "./srcCommonModule";

const loader = createSrcCommonModuleLoader({
  factory: async () => (await import("@wrenfold/show-model/src_wasm_bg.js")).default,
  wasmUrl,
});

export const loadSrcCommonModule = () => loader.load();
export const parseWindowLabelSafe = (label: string) => parseWindowLabelWith(loader.current(), label);
export const stringifyWindowLabelSafe = (label: JsonValue) => stringifyWindowLabelWith(loader.current(), label);
// The default cue categories of a new show; none while the module is not loaded.
export const defaultCueCategoriesSafe = (): JsonValue[] => loader.current()?.get_default_cue_categories() ?? [];
// The loaded module, or null before the module gate has finished.
export const currentShowModel = () => loader.current();
