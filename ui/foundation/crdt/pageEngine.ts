// The page's engine, loaded from the asset table the first time a window replica needs it (a
// window that shows the core's tree first loads it once idle) and installed for the replicas.
import createKelmEngine from "@wrenfold/engine/kelm_wasm_bg.js";
import wasmUrl from "@wrenfold/engine/kelm_wasm_bg.wasm?deflated";
import { createKelmApi } from "@wrenfold/engine-api";

import { loadEngineSync, type CreateKelmApi, type EngineFactory } from "../engineModule";
import { installEngineLoader } from "./replicas";

installEngineLoader(() => loadEngineSync(wasmUrl, createKelmEngine as unknown as EngineFactory, createKelmApi as unknown as CreateKelmApi));
