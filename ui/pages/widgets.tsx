import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";
import { userSettingsActions } from "../features/show/userSettingsActions";
import { DocumentWindowStateTracker } from "../features/windowState/DocumentWindowStateTracker";
import { WidgetsWindowPage } from "../features/widgets/WidgetsWindowPage";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both.
mountPage(() => (
  <SrcCommonModuleGate>
    <ShowWindowRoot loading={<div data-testid="crdt-loading">Initializing...</div>}>
      <WidgetsWindowPage />
      <DocumentWindowStateTracker windowType="Widgets" storeInShow={userSettingsActions.setDocumentWindowState} />
    </ShowWindowRoot>
  </SrcCommonModuleGate>
));
