import { mountPage } from "../foundation/AppRoot";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

mountPage(() => <PendingWindowPage kind="documentation window" title="Wrenfold Documentation" />);
