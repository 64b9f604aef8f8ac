// The document model as the app bar's cue lists read it. The bar's layout is memoised on what it
// shows (mode, width, selection, categories); the lists that show cues take the model from this
// context, so that an edit of one cue re-renders them alone.
import { createContext, useContext } from "react";
import type { DocumentModel } from "../documentWindow/documentModel";

export const BarListsModel = createContext<DocumentModel | null>(null);

export function useBarListsModel(): DocumentModel {
  const model = useContext(BarListsModel);
  if (!model) throw new Error("the app bar's lists are rendered outside the bar");
  return model;
}
