// Native message and confirmation boxes; a plain browser gets its own.
import * as bridge from "../bridge/bridge";

export function showMessage(text: string, options: bridge.MessageOptions): Promise<void> {
  if (!bridge.isInShell()) {
    window.alert(text);
    return Promise.resolve();
  }
  return bridge.message(text, options).then(() => undefined, () => undefined);
}

export function askConfirmation(text: string, options: bridge.MessageOptions): Promise<boolean> {
  if (!bridge.isInShell()) return Promise.resolve(window.confirm(text));
  return bridge.confirm(text, options).catch(() => false);
}
