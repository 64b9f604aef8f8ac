// The one window of a mobile build: the welcome screen until the core says a document has
// loaded ("LoadFile"), then the document window's screen, and the welcome screen again after
// "MobileDocumentClosed". The documentation and the acknowledgements open over it as sheets
// that slide up from the bottom instead of as windows of their own.
import { Drawer } from "@mui/material";
import { lazy, Suspense, useState } from "react";
import { useAppEvent } from "../../foundation/useAppEvent";
import { WelcomePage } from "../welcome/WelcomePage";

const MobileDocumentScreen = lazy(() => import("./MobileDocumentScreen"));
const DocumentationPage = lazy(() => import("../documentation/DocumentationPage").then((m) => ({ default: m.DocumentationPage })));
const AcknowledgementsPage = lazy(() => import("../acknowledgements/AcknowledgementsPage").then((m) => ({ default: m.AcknowledgementsPage })));

type Sheet = "documentation" | "acknowledgements" | null;

export function MobilePage() {
  const [documentOpen, setDocumentOpen] = useState(false);
  const [sheet, setSheet] = useState<Sheet>(null);
  useAppEvent("LoadFile", () => setDocumentOpen(true));
  useAppEvent("MobileDocumentClosed", () => setDocumentOpen(false));
  return (
    <>
      {documentOpen ? (
        <Suspense fallback={null}>
          <MobileDocumentScreen />
        </Suspense>
      ) : (
        <WelcomePage openDocumentation={() => setSheet("documentation")} openAcknowledgements={() => setSheet("acknowledgements")} />
      )}
      {/* 56 px below the top edge, the top corners rounded, over the drawer's dark overlay. */}
      <Drawer anchor="bottom" open={sheet !== null} onClose={() => setSheet(null)}
        slotProps={{ paper: { sx: { height: "calc(100% - 56px)", borderTopLeftRadius: 24, borderTopRightRadius: 24, overflow: "hidden" } } }}>
        <Suspense fallback={null}>
          {sheet === "documentation" && <DocumentationPage />}
          {sheet === "acknowledgements" && <AcknowledgementsPage />}
        </Suspense>
      </Drawer>
    </>
  );
}
