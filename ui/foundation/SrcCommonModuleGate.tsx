import { useEffect, useState, type ReactNode } from "react";
import { frontendLogger } from "./frontendLogger";
import { loadSrcCommonModule } from "./showModel";

// Renders its children once the shared show-model module runs; until then, and after a failed
// load (which is logged), "Initializing..." (inside `frame`, a page's title bar and the like).
export function SrcCommonModuleGate({ children, frame = (inside) => inside }: { children: ReactNode; frame?: (inside: ReactNode) => ReactNode }) {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let mounted = true;
    loadSrcCommonModule().then(
      () => mounted && setReady(true),
      (error) => frontendLogger.error("Failed to load WASM:", error),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return ready ? <>{children}</> : <>{frame(<div data-testid="module-gate">Initializing...</div>)}</>;
}
