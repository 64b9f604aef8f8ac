// The page sizes of a PDF (PDF units, rotation applied), read with pdf-lib. The library is
// loaded on first use: only replace mode reads PDFs in the page, so the welcome page's own
// script stays small.
export interface PageSize {
  width: number;
  height: number;
}

export async function readPdfPages(bytes: Uint8Array): Promise<PageSize[]> {
  const { PDFDocument } = await import("pdf-lib");
  const pdf = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  return pdf.getPages().map((page) => {
    const { width, height } = page.getSize();
    const quarter = (((page.getRotation().angle % 360) + 360) % 360) / 90;
    return quarter % 2 === 1 ? { width: height, height: width } : { width, height };
  });
}
