// The window operations of the title bar, each ignoring its failure.
import * as bridge from "../../bridge/bridge";
import { currentPlatform } from "../platform";

const ignore = () => undefined;

export function ownWindow(): bridge.CurrentWindow {
  return bridge.currentWindow();
}

export function handleTitleBarDoubleClick(): void {
  const platform = currentPlatform();
  if (!platform.isInShell || !platform.isDesktop) return;
  bridge.invoke("title_bar_double_click").catch(() => ownWindow().toggleMaximize().catch(ignore));
}

export function startWindowDrag(): void {
  ownWindow().startDragging().catch(ignore);
}

export const windowOperations = {
  minimize: () => ownWindow().minimize().catch(ignore),
  toggleMaximize: () => ownWindow().toggleMaximize().catch(ignore),
  close: () => ownWindow().close().catch(ignore),
};
