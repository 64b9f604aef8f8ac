import { mountPage } from "../foundation/AppRoot";
import { currentPlatform } from "../foundation/platform";
import { DocumentWindowMenuKeyboardShortcutsHandler } from "../foundation/ShortcutHandlers";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { DocumentLoading, PdfViewMain } from "../features/documentWindow/PdfViewMain";
import { loadScriptPdfOnce } from "../features/documentWindow/scriptPdf";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";
import { userSettingsActions } from "../features/show/userSettingsActions";
import { DocumentWindowStateTracker } from "../features/windowState/DocumentWindowStateTracker";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both. The document window takes its menu's shortcuts, never the global ones.
void loadScriptPdfOnce();
mountPage(() => (
  <>
    <SrcCommonModuleGate>
      <ShowWindowRoot loading={<DocumentLoading />}>
        <PdfViewMain />
        <DocumentWindowStateTracker windowType="Pdf" storeInShow={userSettingsActions.setDocumentWindowState} />
      </ShowWindowRoot>
    </SrcCommonModuleGate>
    {currentPlatform().isWindows && <DocumentWindowMenuKeyboardShortcutsHandler />}
  </>
), { globalShortcuts: false });
