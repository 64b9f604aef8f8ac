import { mountPage } from "../foundation/AppRoot";
import { DocumentLoading, PdfViewMain } from "../features/documentWindow/PdfViewMain";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";
import { WhenReplicasLoaded } from "../features/show/replicasLoaded";
import { userSettingsActions } from "../features/show/userSettingsActions";
import { DocumentWindowStateTracker } from "../features/windowState/DocumentWindowStateTracker";

// Its screens need the shared show-model module and the document's replicas, so they wait for
// both; the script's viewer starts as soon as the PDF is here, while the module and the replicas
// load (pageStart). The document window takes its menu's shortcuts (PdfViewMain), never the global
// ones.
mountPage(() => (
  <>
    <ShowWindowRoot loading={<DocumentLoading />} early>
      <PdfViewMain />
      <WhenReplicasLoaded>
        <DocumentWindowStateTracker windowType="Pdf" storeInShow={userSettingsActions.setDocumentWindowState} />
      </WhenReplicasLoaded>
    </ShowWindowRoot>
  </>
), { globalShortcuts: false });
