// The shared show-model module (the Emscripten build of ui/bindings, its Node form beside the
// pages' one), for the page unit tests that need the core's own show code: WF_SHOW_MODEL_DIR
// names its folder (ctest sets it; by hand it defaults to the WebAssembly build beside the
// sources).
import type { SrcCommonModule } from "../srcCommonModule";

type NodeRequire = (id: string) => unknown;

export async function loadRealShowModel(): Promise<SrcCommonModule> {
  const { env, cwd } = (globalThis as unknown as { process: { env: Record<string, string | undefined>; cwd(): string } }).process;
  // Tests run in ui/.
  const dir = env.WF_SHOW_MODEL_DIR ?? `${cwd()}/../build-wasm/ui/bindings`;
  const nodeModule = "node:module";
  const { createRequire } = (await import(/* @vite-ignore */ nodeModule)) as { createRequire(from: string): NodeRequire };
  const factory = createRequire(`${dir}/`)(`${dir}/wrenfold_common.js`) as () => Promise<SrcCommonModule>;
  return factory();
}
