import { mountPage } from "../foundation/AppRoot";
import { UpdatePage } from "../features/update/UpdatePage";

mountPage(UpdatePage);
