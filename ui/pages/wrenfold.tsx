import { mountPage } from "../foundation/AppRoot";
import { currentPlatform } from "../foundation/platform";
import { DocumentWindowMenuKeyboardShortcutsHandler } from "../foundation/ShortcutHandlers";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { DocumentLoading, PdfViewMain } from "../features/documentWindow/PdfViewMain";
import { loadScriptPdfOnce } from "../features/documentWindow/scriptPdf";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";
import { WhenReplicasLoaded } from "../features/show/replicasLoaded";
import { userSettingsActions } from "../features/show/userSettingsActions";
import { DocumentWindowStateTracker } from "../features/windowState/DocumentWindowStateTracker";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both; the script's viewer starts while the replicas load. The document window takes its menu's shortcuts, never the global ones.
void loadScriptPdfOnce();
mountPage(() => (
  <>
    <SrcCommonModuleGate>
      <ShowWindowRoot loading={<DocumentLoading />} early>
        <PdfViewMain />
        <WhenReplicasLoaded>
          <DocumentWindowStateTracker windowType="Pdf" storeInShow={userSettingsActions.setDocumentWindowState} />
        </WhenReplicasLoaded>
      </ShowWindowRoot>
    </SrcCommonModuleGate>
    {currentPlatform().isWindows && <DocumentWindowMenuKeyboardShortcutsHandler />}
  </>
), { globalShortcuts: false });
