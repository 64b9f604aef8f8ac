// Text typed into a cue's fields that waits for the keys to pause before it is stored
// (storedTextField): whatever reads the stored text while keys may still wait (keys handed over
// after a click) stores it first.
const waitingFields = new Set<() => void>();

/** Marks a field's typed text as waiting, with how to store it now. */
export const markWaiting = (store: () => void): void => void waitingFields.add(store);

/** The field's text is stored. */
export const markStored = (store: () => void): void => void waitingFields.delete(store);

/** Stores the text typed into every field that still waits for its keys to pause. */
export function storeWaitingText(): void {
  [...waitingFields].forEach((store) => store());
}
