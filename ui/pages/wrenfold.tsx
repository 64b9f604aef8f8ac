// The document window's page. Its first steps (the script and the show asked for, the viewer's
// frame made) are all this module needs, so they run as soon as it is parsed; the window's
// screens, with the libraries, are a module of their own, which the page's HTML has the browser
// load and parse meanwhile, and which is evaluated once the first steps let it.
import "../features/documentWindow/pageStart";
import { startGate } from "../foundation/pageStartGates";

void startGate("screens").then(() => import("./wrenfoldWindow"));
