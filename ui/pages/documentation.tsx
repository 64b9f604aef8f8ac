import { mountPage } from "../foundation/AppRoot";
import { DocumentationPage } from "../features/documentation/DocumentationPage";

mountPage(DocumentationPage);
