// MUI controls inside the viewer's frame: their styles (and the plain controls' sheet) go into the
// frame's own head and their popovers, menus and tooltips open in the frame's body, where their
// anchors are.
import createCache, { type EmotionCache } from "@emotion/cache";
import { CacheProvider } from "@emotion/react";
import { createContext, useContext, type ReactNode } from "react";
import { ensurePlainStyles } from "../plainControls/plainStyles";

const caches = new WeakMap<Document, EmotionCache>();

function frameCache(doc: Document): EmotionCache {
  let cache = caches.get(doc);
  if (!cache) {
    cache = createCache({ key: "wf-frame", container: doc.head, prepend: true });
    caches.set(doc, cache);
    ensurePlainStyles(doc);
  }
  return cache;
}

const PopupContainer = createContext<HTMLElement | undefined>(undefined);

export function FrameStyles({ doc, children }: { doc: Document; children: ReactNode }) {
  return (
    <CacheProvider value={frameCache(doc)}>
      <PopupContainer.Provider value={doc.body}>{children}</PopupContainer.Provider>
    </CacheProvider>
  );
}

/** Where popups of a control open: the frame's body inside the viewer, else the page's. */
export const usePopupContainer = () => useContext(PopupContainer);
