// The widgets window's screens (its page's first step is in widgets.tsx).
import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";
import { userSettingsActions } from "../features/show/userSettingsActions";
import { DocumentWindowStateTracker } from "../features/windowState/DocumentWindowStateTracker";
import { WidgetsWindowLoading, WidgetsWindowPage } from "../features/widgets/WidgetsWindowPage";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both.
// Its title bar shows meanwhile.
mountPage(() => (
  <SrcCommonModuleGate frame={(inside) => <WidgetsWindowLoading>{inside}</WidgetsWindowLoading>}>
    <ShowWindowRoot loading={<WidgetsWindowLoading><div data-testid="crdt-loading">Initializing...</div></WidgetsWindowLoading>}>
      <WidgetsWindowPage />
      <DocumentWindowStateTracker windowType="Widgets" storeInShow={userSettingsActions.setDocumentWindowState} />
    </ShowWindowRoot>
  </SrcCommonModuleGate>
));
