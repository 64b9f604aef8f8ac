// The document window's PDF worker, started while the window's page is parsed. The display
// library's worker module is large; started from the page's own modules, it began loading only
// after the page's first long tasks, some half a second later. The viewer's frame takes it over
// once it is ready (`wrenfoldPdfWorker`); a frame made later starts its own.
(() => {
  let worker;
  try {
    worker = new Worker("/pdfjs/build/pdf.worker.mjs", { type: "module" });
  } catch {
    return;
  }
  const ready = new Promise((resolve) => {
    const settle = (answer) => {
      worker.removeEventListener("message", onMessage);
      worker.removeEventListener("error", onError);
      resolve(answer);
    };
    // The worker says "ready" once its module runs.
    const onMessage = (event) => event.data?.action === "ready" && settle(worker);
    const onError = () => {
      worker.terminate();
      settle(null);
    };
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", onError);
  });
  let taken = false;
  window.wrenfoldPdfWorker = () => {
    if (taken) return Promise.resolve(null);
    taken = true;
    return ready;
  };
})();
