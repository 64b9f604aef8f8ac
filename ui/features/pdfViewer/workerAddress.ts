// Where the display library's worker is served (the viewer's files under /pdfjs/).
export const PDF_WORKER_ADDRESS = "/pdfjs/build/pdf.worker.mjs";
