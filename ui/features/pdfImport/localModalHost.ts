// The modal field of a page without the document window's store (the welcome page): one modal,
// "pdfImport", open or not; while it is busy a request for another modal waits as pending.
import type { ModalHost } from "./pdfImportSession";

export class LocalModalHost implements ModalHost {
  private openFlag = false;
  private busy = false;
  private pending = false;
  private listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  isOpen = (): boolean => this.openFlag;

  private setOpen(open: boolean): void {
    if (this.openFlag === open) return;
    this.openFlag = open;
    for (const listener of this.listeners) listener();
  }

  open(): void {
    this.setOpen(true);
  }

  close(): void {
    if (!this.busy) this.setOpen(false);
  }

  setBusy(busy: boolean): void {
    this.busy = busy;
  }

  // Asks for another modal: refused while busy (it waits), true when it may open.
  requestOther(): boolean {
    if (this.busy) {
      this.pending = true;
      return false;
    }
    this.setOpen(false);
    return true;
  }

  hasPending(): boolean {
    return this.pending;
  }

  clearPending(): void {
    this.pending = false;
  }

  forceClose(): void {
    this.busy = false;
    this.pending = false;
    this.setOpen(false);
  }
}
