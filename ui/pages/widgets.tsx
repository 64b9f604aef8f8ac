import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

// Its screens need the shared show-model module, so the window waits for it.
mountPage(() => (
  <SrcCommonModuleGate>
    <PendingWindowPage kind="widgets window" title="Wrenfold Widgets" />
  </SrcCommonModuleGate>
));
