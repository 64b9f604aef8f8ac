import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { PdfViewMain } from "../features/documentWindow/PdfViewMain";

// Its screens need the shared show-model module, so the window waits for it.
mountPage(() => (
  <SrcCommonModuleGate>
    <PdfViewMain />
  </SrcCommonModuleGate>
));
