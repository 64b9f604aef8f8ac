import { mountPage } from "../foundation/AppRoot";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

mountPage(() => <PendingWindowPage kind="widgets window" title="Wrenfold Widgets" />);
