// The document window's page. Its first steps (the script and the show asked for, the viewer's
// frame made) are all this module needs, so they run as soon as it is parsed; the window's
// screens, with the libraries, are a module of their own, which the page's HTML has the browser
// load and parse meanwhile, and which is evaluated once the first steps let it. The libraries'
// modules are evaluated first, each in a task of its own: evaluated with the screens in one
// task of some 200 ms, they held back the viewer, which shares the page's thread and opens the
// script meanwhile (each of its steps waits for the task before it to end). The screens come
// once the viewer's worker reads the script: its start waits for the viewer to take the worker's
// answer on this thread, which the screens' long first tasks held back by as long.
import "../features/documentWindow/pageStart";
import { startGate } from "../foundation/pageStartGates";

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

void startGate("libraries").then(async () => {
  await import("react-dom/client");
  await nextTask();
  await import("@mui/material/styles");
  await startGate("screens");
  await nextTask();
  await import("./wrenfoldWindow");
});
