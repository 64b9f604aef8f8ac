// The page sizes of a PDF (PDF units, rotation applied), read with pdf-lib.
import { PDFDocument } from "pdf-lib";

export interface PageSize {
  width: number;
  height: number;
}

export async function readPdfPages(bytes: Uint8Array): Promise<PageSize[]> {
  const pdf = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  return pdf.getPages().map((page) => {
    const { width, height } = page.getSize();
    const quarter = (((page.getRotation().angle % 360) + 360) % 360) / 90;
    return quarter % 2 === 1 ? { width: height, height: width } : { width, height };
  });
}
