import { mountPage } from "../foundation/AppRoot";
import { currentPlatform } from "../foundation/platform";
import { DocumentWindowMenuKeyboardShortcutsHandler } from "../foundation/ShortcutHandlers";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

// Its screens need the shared show-model module, so the window waits for it. The document
// window takes its menu's shortcuts, never the global ones.
mountPage(() => (
  <>
    <SrcCommonModuleGate>
      <PendingWindowPage kind="document window" title="Wrenfold" />
    </SrcCommonModuleGate>
    {currentPlatform().isWindows && <DocumentWindowMenuKeyboardShortcutsHandler />}
  </>
), { globalShortcuts: false });
