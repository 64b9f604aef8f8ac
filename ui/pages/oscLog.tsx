import { mountPage } from "../foundation/AppRoot";
import { OscLogWindowPage } from "../features/oscLog/OscLogWindowPage";

mountPage(() => <OscLogWindowPage barTitle="OSC Message Log" viewTitle="OSC Log - Incoming" mode="incoming" />);
