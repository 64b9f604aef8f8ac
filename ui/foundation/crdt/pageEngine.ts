// The page's engine, loaded from the asset table the first time a window replica needs it, or
// in the background before (a window that shows the core's tree loads it once idle), and
// installed for the replicas.
import createKelmEngine from "@wrenfold/engine/kelm_wasm_bg.js";
import wasmUrl from "@wrenfold/engine/kelm_wasm_bg.wasm?deflated";
import { createKelmApi } from "@wrenfold/engine-api";

import { loadEngineAsync, loadEngineSync, type CreateKelmApi, type EngineFactory } from "../engineModule";
import { installEngineLoader } from "./replicas";

const factory = createKelmEngine as unknown as EngineFactory;
const api = createKelmApi as unknown as CreateKelmApi;
installEngineLoader(() => loadEngineSync(wasmUrl, factory, api), () => loadEngineAsync(wasmUrl, factory, api));
