// The document window's screen inside the mobile page, loaded once a document is: its first
// steps (the script and the show asked for, the viewer's frame made) run as this module loads.
import "../documentWindow/pageStart";
import { DocumentLoading, PdfViewMain } from "../documentWindow/PdfViewMain";
import { ShowWindowRoot } from "../show/ShowWindowRoot";

export default function MobileDocumentScreen() {
  return (
    <ShowWindowRoot loading={<DocumentLoading />} early>
      <PdfViewMain />
    </ShowWindowRoot>
  );
}
