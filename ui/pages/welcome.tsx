import { mountPage } from "../foundation/AppRoot";
import { WelcomePage } from "../features/welcome/WelcomePage";

mountPage(WelcomePage);
