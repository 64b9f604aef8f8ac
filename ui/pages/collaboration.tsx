import { mountPage } from "../foundation/AppRoot";
import { CollaborationPage } from "../features/collaboration/CollaborationPage";

mountPage(CollaborationPage);
