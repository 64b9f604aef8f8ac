// Whether the page's replicas hold the document yet, for a page that renders before they do
// (the document window starts its viewer while they load).
import { createContext, useContext, type ReactNode } from "react";

export const ReplicasLoaded = createContext(true);
export const useReplicasLoaded = () => useContext(ReplicasLoaded);

// What needs the document's replicas, once they are loaded.
export function WhenReplicasLoaded({ children }: { children: ReactNode }) {
  return useReplicasLoaded() ? <>{children}</> : null;
}
