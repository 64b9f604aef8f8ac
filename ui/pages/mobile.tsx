// The page of a mobile build, where one window shows everything. The desktop build serves it
// with the other pages and opens no window on it.
import { mountPage } from "../foundation/AppRoot";
import { MobilePage } from "../features/mobile/MobilePage";

mountPage(MobilePage);
