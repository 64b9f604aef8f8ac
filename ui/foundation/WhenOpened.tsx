// A dialog whose code is loaded on first use: nothing is drawn (and nothing loaded) until it
// first opens, and it stays mounted from then on, keeping its state as a mounted dialog would.
import { Suspense, type ReactNode } from "react";
import { useOpenedOnce } from "./ModalFrame";

export function WhenOpened({ open, children }: { open: boolean; children: ReactNode }) {
  return useOpenedOnce(open) ? <Suspense fallback={null}>{children}</Suspense> : null;
}
