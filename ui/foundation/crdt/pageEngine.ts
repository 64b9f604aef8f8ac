// The page's engine, loaded from the asset table while this module is evaluated (before any
// screen code runs) and installed for the window replicas.
import createKelmEngine from "@wrenfold/engine/kelm_wasm_bg.js";
import wasmUrl from "@wrenfold/engine/kelm_wasm_bg.wasm?deflated";
import { createKelmApi } from "@wrenfold/engine-api";

import { loadEngineSync, type CreateKelmApi, type EngineFactory } from "../engineModule";
import { installEngine } from "./replicas";

installEngine(loadEngineSync(wasmUrl, createKelmEngine as unknown as EngineFactory, createKelmApi as unknown as CreateKelmApi));
