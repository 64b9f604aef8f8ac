import { startViewerPage } from "../../../features/pdfViewer/viewerPage";

void startViewerPage();
