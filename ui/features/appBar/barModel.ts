// The document model as the app bar's cue lists read it. The bar's layout is memoised on what it
// shows (mode, width, selection, categories); the lists that show cues take the model from this
// context, so that an edit of one cue re-renders them alone.
import { createContext, useContext } from "react";
import type { DocumentModel } from "../documentWindow/documentModel";

export const BarModel = createContext<DocumentModel | null>(null);

export function useBarModel(): DocumentModel {
  const model = useContext(BarModel);
  if (!model) throw new Error("the app bar's lists are rendered outside the bar");
  return model;
}
