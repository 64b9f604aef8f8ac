import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { frontendLogger } from "./frontendLogger";
import {
  createSrcCommonModuleLoader,
  parseWindowLabelWith,
  stringifyWindowLabelWith,
  type ModuleFactory,
  type SrcCommonModule,
} from "./srcCommonModule";

vi.mock("./showModel", () => ({ loadSrcCommonModule: vi.fn() }));
const { loadSrcCommonModule } = await import("./showModel");
const { SrcCommonModuleGate } = await import("./SrcCommonModuleGate");

// The smallest WebAssembly module: the header alone.
const EMPTY_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

const wasmResponse = (type: string | null, status = 200) =>
  new Response(status === 200 ? EMPTY_MODULE : "missing", { status, headers: type ? { "Content-Type": type } : {} });

const fakeModule = (): SrcCommonModule => ({
  parse_window_label: (label) => {
    if (label === "Welcome") return "Welcome";
    throw new Error(`Invalid window label: ${label}`);
  },
  stringify_window_label: () => {
    throw new Error("unknown variant");
  },
  apply_session_state_transform: () => ({}),
  get_default_cue_category_settings: () => ({}),
  get_default_widgets: () => [],
  get_default_pdf_export_settings: () => ({}),
  get_default_csv_export_settings: () => ({}),
  validate_cue_state: () => undefined,
  migrate_cue_positions: () => ({}),
  sanitize_show_file_references: (show) => show as Record<string, unknown>,
  get_default_cue_categories: () => [],
});

// Like the Emscripten glue: it asks for the instance and is ready once it has it.
const factory: ModuleFactory = (options) =>
  new Promise((resolve) => {
    options.instantiateWasm({}, (instance) => {
      expect(instance).toBeInstanceOf(WebAssembly.Instance);
      resolve(fakeModule());
    });
  });

function loaderWith(responses: Response[]) {
  const fetchModule = vi.fn(() => Promise.resolve(responses.shift()!));
  const factoryLoads = vi.fn(() => Promise.resolve(factory));
  return { loader: createSrcCommonModuleLoader({ factory: factoryLoads, wasmUrl: "/assets/src_wasm_bg-x.wasm" }, fetchModule), fetchModule, factoryLoads };
}

describe("loadSrcCommonModule", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["application/wasm", true],
    ["application/wasm; charset=binary", false],
    ["application/octet-stream", false],
    [null, false],
  ])("served as %s: streaming compilation %s, a warning otherwise", async (type, streams) => {
    const streaming = vi.spyOn(WebAssembly, "instantiateStreaming");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { loader, fetchModule } = loaderWith([wasmResponse(type)]);
    await expect(loader.load()).resolves.toBeTruthy();
    expect(fetchModule).toHaveBeenCalledWith("/assets/src_wasm_bg-x.wasm");
    expect(streaming).toHaveBeenCalledTimes(streams ? 1 : 0);
    expect(warn).toHaveBeenCalledTimes(streams ? 0 : 1);
  });

  it("loads once: later calls answer the same instance", async () => {
    const { loader, fetchModule } = loaderWith([wasmResponse("application/wasm")]);
    expect(loader.current()).toBeNull();
    const first = await loader.load();
    expect(await loader.load()).toBe(first);
    expect(loader.current()).toBe(first);
    expect(fetchModule).toHaveBeenCalledTimes(1);
  });

  it("fails on a missing module and tries again on the next call", async () => {
    const { loader, factoryLoads } = loaderWith([wasmResponse("text/plain", 404), wasmResponse("application/wasm")]);
    await expect(loader.load()).rejects.toThrow("answered 404");
    expect(loader.current()).toBeNull();
    await expect(loader.load()).resolves.toBeTruthy();
    expect(factoryLoads).toHaveBeenCalledTimes(2);
  });
});

describe("window labels through the module", () => {
  afterEach(() => vi.restoreAllMocks());

  it("answers the module's value, or null and an error line naming the label", () => {
    const error = vi.spyOn(frontendLogger, "error").mockImplementation(() => undefined);
    expect(parseWindowLabelWith(fakeModule(), "Welcome")).toBe("Welcome");
    expect(parseWindowLabelWith(fakeModule(), "Nope")).toBeNull();
    expect(parseWindowLabelWith(null, "Welcome")).toBeNull();
    expect(error.mock.calls).toEqual([
      ['Failed to parse window label "Nope": Invalid window label: Nope'],
      ['Failed to parse window label "Welcome": the show-model module is not loaded'],
    ]);
    expect(stringifyWindowLabelWith(fakeModule(), { Nope: 1 })).toBe("");
    expect(error).toHaveBeenLastCalledWith("Failed to stringify window label:", "unknown variant");
  });
});

describe("SrcCommonModuleGate", () => {
  afterEach(() => vi.restoreAllMocks());

  it("shows Initializing... until the module runs, then its children", async () => {
    let done: (module: SrcCommonModule) => void = () => undefined;
    vi.mocked(loadSrcCommonModule).mockReturnValue(new Promise((resolve) => (done = resolve)));
    render(<SrcCommonModuleGate><p>screens</p></SrcCommonModuleGate>);
    expect(screen.getByText("Initializing...")).toBeTruthy();
    done(fakeModule());
    await screen.findByText("screens");
    expect(screen.queryByText("Initializing...")).toBeNull();
  });

  it("logs a failed load and stays on Initializing...", async () => {
    const error = vi.spyOn(frontendLogger, "error").mockImplementation(() => undefined);
    const failure = new Error("no module");
    vi.mocked(loadSrcCommonModule).mockReturnValue(Promise.reject(failure));
    render(<SrcCommonModuleGate><p>screens</p></SrcCommonModuleGate>);
    await waitFor(() => expect(error).toHaveBeenCalledWith("Failed to load WASM:", failure));
    expect(screen.getByText("Initializing...")).toBeTruthy();
    expect(screen.queryByText("screens")).toBeNull();
  });
});
