import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { ShowStatusPage } from "../features/show/ShowStatusPage";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both.
mountPage(() => (
  <SrcCommonModuleGate>
    <ShowWindowRoot loading={<div data-testid="crdt-loading">Loading the show...</div>}>
      <ShowStatusPage kind="widgets window" title="Wrenfold Widgets" />
    </ShowWindowRoot>
  </SrcCommonModuleGate>
));
