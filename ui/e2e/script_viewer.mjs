// The script viewer of a document window, as the browser tests drive and read it.
import { kActionMs, staysFor } from "./waits.mjs";

// Sets the viewer's zoom and waits until the window has taken it.
export async function setViewerZoom(page, zoom) {
  await page.evaluate((z) => (document.getElementById("iframe").contentWindow.PDFViewerApplication.pdfViewer.currentScale = z), zoom);
  await page.waitForFunction((z) => Number(document.querySelector("[data-testid=viewer-state]").dataset.zoom) === z, zoom, { timeout: kActionMs, polling: 100 });
}

export const viewerScrollTop = (page) =>
  page.evaluate(() => document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop);

export const scrollViewerTo = (page, top) =>
  page.evaluate((t) => (document.getElementById("iframe").contentDocument.getElementById("viewerContainer").scrollTop = t), top);

// Waits until the script has not scrolled for 300 ms: a smooth scroll still running when the
// next step scrolls would be cut short by it (a busy machine draws late).
export async function viewerScrollSettled(page) {
  for (let tries = 0; tries < 100; tries += 1) {
    const top = await viewerScrollTop(page);
    if (await staysFor(async () => (await viewerScrollTop(page)) === top, 300)) return;
  }
}
