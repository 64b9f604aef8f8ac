import { mountPage } from "../foundation/AppRoot";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

mountPage(() => <PendingWindowPage kind="outgoing OSC log window" title="Outgoing OSC Log" />);
