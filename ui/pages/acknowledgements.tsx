import { mountPage } from "../foundation/AppRoot";
import { AcknowledgementsPage } from "../features/acknowledgements/AcknowledgementsPage";

mountPage(AcknowledgementsPage);
