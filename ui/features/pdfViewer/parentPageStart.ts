// The document window's viewer frame is made by the page's markup, so the viewer's page can start
// before the window's page has said where the script is. The window's modules say it, and they
// run after its parse ends and before its DOMContentLoaded: until then its readyState is
// "interactive" as well as "loading", and a viewer that looked only for "loading" opened no
// script at all on a busy machine, leaving the window without its show.

export interface ParentPage {
  document: Pick<Document, "readyState" | "addEventListener">;
  addEventListener: Window["addEventListener"];
  wrenfoldScriptAddress?: () => Promise<string>;
}

// Resolves once the page has said where its script is, or once it has started without saying it
// (a page that lets its viewer find its own script).
export function parentPageStarted(parent: ParentPage | null): Promise<void> {
  if (!parent || parent.wrenfoldScriptAddress || parent.document.readyState === "complete") return Promise.resolve();
  return new Promise((resolve) => {
    parent.document.addEventListener("DOMContentLoaded", () => resolve(), { once: true });
    parent.addEventListener("load", () => resolve(), { once: true });
  });
}
