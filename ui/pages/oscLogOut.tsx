import { mountPage } from "../foundation/AppRoot";
import { OscLogWindowPage } from "../features/oscLog/OscLogWindowPage";

mountPage(() => <OscLogWindowPage barTitle="Outgoing OSC Message Log" viewTitle="OSC Log - Outgoing" mode="outgoing" />);
