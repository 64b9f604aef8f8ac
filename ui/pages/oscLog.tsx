import { mountPage } from "../foundation/AppRoot";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

mountPage(() => <PendingWindowPage kind="incoming OSC log window" title="OSC Log" />);
