// The shared show-model module (the core's show code compiled to WebAssembly), as the pages load
// it: fetched once, compiled while it streams in when it comes as "application/wasm", and its
// functions wrapped for the screens.
import { frontendLogger } from "./frontendLogger";

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

// The functions the screens call; failures are thrown as Errors with the core's text.
export interface SrcCommonModule {
  parse_window_label(label: string): JsonValue;
  stringify_window_label(label: JsonValue): string;
  // Values in and out: the session state object and the argument list.
  apply_session_state_transform(name: string, state: unknown, args: unknown[]): Record<string, unknown>;
  get_default_cue_categories(): JsonValue[];
  get_default_cue_category_settings(): JsonValue;
  get_default_widgets(): JsonValue[];
  get_default_pdf_export_settings(): JsonValue;
  get_default_csv_export_settings(): JsonValue;
  // Throws the cue decoding error for a cue that is not valid.
  validate_cue_state(cue: unknown): void;
  sanitize_show_file_references(show: unknown): Record<string, unknown>;
  // The two script word models and the cues as JSON texts; the migration report as a value.
  migrate_cue_positions(oldDocJson: string, newDocJson: string, cuesJson: string): JsonValue;
}

type Imports = WebAssembly.Imports;
type ReceiveInstance = (instance: WebAssembly.Instance, module?: WebAssembly.Module) => void;

// The script glue's factory (MODULARIZE): it asks us for the instance through instantiateWasm.
export type ModuleFactory = (options: {
  instantiateWasm(imports: Imports, receive: ReceiveInstance): object;
}) => Promise<SrcCommonModule>;

export interface ModuleSource {
  factory: () => Promise<ModuleFactory>;
  wasmUrl: string;
}

export const WASM_CONTENT_TYPE = "application/wasm";

// Compiles as the bytes arrive when the server says it is WebAssembly; otherwise (a server that
// does not know the type) from the whole download, after a warning.
export async function instantiateResponse(response: Response, imports: Imports): Promise<WebAssembly.Instance> {
  if (!response.ok) throw new Error(`${response.url || "the module"} answered ${response.status}`);
  // The engines stream only for exactly this type (no parameters).
  const type = (response.headers.get("Content-Type") ?? "").trim().toLowerCase();
  if (type === WASM_CONTENT_TYPE) return (await WebAssembly.instantiateStreaming(response, imports)).instance;
  console.warn(`the show-model module came as "${type}", not ${WASM_CONTENT_TYPE}: compiling it from its bytes`);
  return (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance;
}

// One load per page: every call after the first answers the same instance. A failed load is
// forgotten, so a later call tries again.
export function createSrcCommonModuleLoader(source: ModuleSource, fetchModule: typeof fetch = (u) => fetch(u)) {
  let loading: Promise<SrcCommonModule> | null = null;
  let loaded: SrcCommonModule | null = null;
  const load = async (): Promise<SrcCommonModule> => {
    const factory = await source.factory();
    // The glue's ready promise never settles when instantiation fails, so a failure ends the
    // load through this one.
    let fail: (error: unknown) => void = () => undefined;
    const failed = new Promise<never>((_, reject) => {
      fail = reject;
    });
    const ready = factory({
      instantiateWasm(imports, receive) {
        fetchModule(source.wasmUrl)
          .then((response) => instantiateResponse(response, imports))
          .then((instance) => receive(instance), fail);
        return {};
      },
    });
    const module = await Promise.race([ready, failed]);
    loaded = module;
    return module;
  };
  return {
    load(): Promise<SrcCommonModule> {
      if (!loading) {
        loading = load().catch((error) => {
          loading = null;
          throw error;
        });
      }
      return loading;
    },
    // The instance once loaded (the screens inside the module gate), else null.
    current(): SrcCommonModule | null {
      return loaded;
    },
  };
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function parseWindowLabelWith(module: SrcCommonModule | null, label: string): JsonValue | null {
  try {
    if (!module) throw new Error("the show-model module is not loaded");
    return module.parse_window_label(label);
  } catch (error) {
    frontendLogger.error(`Failed to parse window label "${label}": ${message(error)}`);
    return null;
  }
}

export function stringifyWindowLabelWith(module: SrcCommonModule | null, label: JsonValue): string {
  try {
    if (!module) throw new Error("the show-model module is not loaded");
    return module.stringify_window_label(label);
  } catch (error) {
    frontendLogger.error("Failed to stringify window label:", message(error));
    return "";
  }
}
