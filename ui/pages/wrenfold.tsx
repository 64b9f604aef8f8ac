import { mountPage } from "../foundation/AppRoot";
import { PendingWindowPage } from "../features/pendingWindow/PendingWindowPage";

mountPage(() => <PendingWindowPage kind="document window" title="Wrenfold" />);
