import { mountPage } from "../foundation/AppRoot";
import { SrcCommonModuleGate } from "../foundation/SrcCommonModuleGate";
import { DocumentLoading, PdfViewMain } from "../features/documentWindow/PdfViewMain";
import { ShowWindowRoot } from "../features/show/ShowWindowRoot";

// Its screens need the shared show-model module and the document's replicas, so the window
// waits for both.
mountPage(() => (
  <SrcCommonModuleGate>
    <ShowWindowRoot loading={<DocumentLoading />}>
      <PdfViewMain />
    </ShowWindowRoot>
  </SrcCommonModuleGate>
));
