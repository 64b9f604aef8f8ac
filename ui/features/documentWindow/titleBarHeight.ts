// The document window's title bar height in px: its bar has it, and the viewer's frame made before
// the window is drawn waits below it at about the size it will have.
export const DOCUMENT_TITLE_BAR_HEIGHT = 28;
