// The viewer frame's document and window, shared by every component of the document window. The
// page the viewer shows is a context of its own: it changes as the script scrolls, and only what
// is drawn per page needs to follow it, not every component that uses the viewer.
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import type { ViewerContextValue } from "./pdfjsAdapter";

interface ViewerContextState extends ViewerContextValue {
  setViewer(document: Document | null, window: ViewerContextValue["window"]): void;
  // Bumped whenever the pages' layout may have changed (a page drawn at a new size, a zoom, the
  // pages loaded), so that layers measure again.
  layoutVersion: number;
  bumpLayout(): void;
  // The page shown now, for work that runs on an event (a render follows it with useViewerPage).
  currentPageNow(): number;
  setCurrentPage(page: number): void;
  zoom: number;
  setZoom(zoom: number): void;
  ready: boolean;
  setReady(ready: boolean): void;
}

const ViewerContext = createContext<ViewerContextState | null>(null);
const ViewerPageContext = createContext(1);
// The viewer as it stands when asked, for what reads it only in handlers (the closed dialogs):
// they are not rendered again at each of the viewer's changes, which come by the dozen while it
// opens the script.
const ViewerNowContext = createContext<(() => ViewerContextState) | null>(null);

export function ViewerProvider({ children }: { children: ReactNode }) {
  const [viewer, setViewerState] = useState<ViewerContextValue>({ document: null, window: null });
  const [layoutVersion, setLayoutVersion] = useState(0);
  const [currentPage, setCurrentPageState] = useState(1);
  const pageNow = useRef(1);
  const setCurrentPage = useCallback((page: number) => {
    pageNow.current = page;
    setCurrentPageState(page);
  }, []);
  const [zoom, setZoom] = useState(1);
  const [ready, setReady] = useState(false);
  const value = useMemo<ViewerContextState>(
    () => ({
      ...viewer,
      setViewer: (document, window) => setViewerState({ document, window }),
      layoutVersion,
      bumpLayout: () => setLayoutVersion((v) => v + 1),
      currentPageNow: () => pageNow.current,
      setCurrentPage,
      zoom,
      setZoom,
      ready,
      setReady,
    }),
    [viewer, layoutVersion, setCurrentPage, zoom, ready],
  );
  const latest = useRef(value);
  latest.current = value;
  const viewerNow = useCallback(() => latest.current, []);
  return (
    <ViewerNowContext.Provider value={viewerNow}>
      <ViewerContext.Provider value={value}>
        <ViewerPageContext.Provider value={currentPage}>{children}</ViewerPageContext.Provider>
      </ViewerContext.Provider>
    </ViewerNowContext.Provider>
  );
}

export function useViewer(): ViewerContextState {
  const value = useContext(ViewerContext);
  if (!value) throw new Error("useViewer outside ViewerProvider");
  return value;
}

/** A stable function answering the viewer as it stands; the component is not rendered again at its changes. */
export function useViewerNow(): () => ViewerContextState {
  const value = useContext(ViewerNowContext);
  if (!value) throw new Error("useViewerNow outside ViewerProvider");
  return value;
}

// The page the viewer shows; the component renders again when it changes.
export const useViewerPage = (): number => useContext(ViewerPageContext);
