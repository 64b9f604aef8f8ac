// The widgets window's page. Its first step (the show-model module and the first snapshots asked
// for) runs as soon as this module is parsed; the window's screens, with the libraries, are a
// module of their own, which the page's HTML has the browser load meanwhile.
import { startShowPage } from "../foundation/crdt/showPageStart";

startShowPage();
void import("./widgetsWindow");
