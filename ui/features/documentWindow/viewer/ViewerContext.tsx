// The viewer frame's document and window, shared by every component of the document window.
import { createContext, useContext, useMemo, useState, type ReactNode } from "react";
import type { ViewerContextValue } from "./pdfjsAdapter";

interface ViewerContextState extends ViewerContextValue {
  setViewer(document: Document | null, window: ViewerContextValue["window"]): void;
  // Bumped on every page render, zoom and page change, so that layers measure again.
  layoutVersion: number;
  bumpLayout(): void;
  currentPage: number;
  setCurrentPage(page: number): void;
  zoom: number;
  setZoom(zoom: number): void;
  ready: boolean;
  setReady(ready: boolean): void;
}

const ViewerContext = createContext<ViewerContextState | null>(null);

export function ViewerProvider({ children }: { children: ReactNode }) {
  const [viewer, setViewerState] = useState<ViewerContextValue>({ document: null, window: null });
  const [layoutVersion, setLayoutVersion] = useState(0);
  const [currentPage, setCurrentPage] = useState(1);
  const [zoom, setZoom] = useState(1);
  const [ready, setReady] = useState(false);
  const value = useMemo<ViewerContextState>(
    () => ({
      ...viewer,
      setViewer: (document, window) => setViewerState({ document, window }),
      layoutVersion,
      bumpLayout: () => setLayoutVersion((v) => v + 1),
      currentPage,
      setCurrentPage,
      zoom,
      setZoom,
      ready,
      setReady,
    }),
    [viewer, layoutVersion, currentPage, zoom, ready],
  );
  return <ViewerContext.Provider value={value}>{children}</ViewerContext.Provider>;
}

export function useViewer(): ViewerContextState {
  const value = useContext(ViewerContext);
  if (!value) throw new Error("useViewer outside ViewerProvider");
  return value;
}
