// A dialog whose code is loaded on first use: nothing is drawn (and nothing loaded) until it
// first opens, and it stays mounted from then on, keeping its state as a mounted dialog would.
// While its code is on the way the dialog is open all the same: Escape then closes it, as the
// dialog itself would, instead of falling through to nothing.
import { Suspense, useEffect, type ReactNode } from "react";
import { useOpenedOnce } from "./ModalFrame";

function EscapeWhileLoading({ onClose }: { onClose: () => void }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);
  return null;
}

export function WhenOpened({ open, onClose, children }: { open: boolean; onClose?: () => void; children: ReactNode }) {
  if (!useOpenedOnce(open)) return null;
  const fallback = open && onClose ? <EscapeWhileLoading onClose={onClose} /> : null;
  return <Suspense fallback={fallback}>{children}</Suspense>;
}
