// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { savedScriptBytesNow, scriptBytesNow, showScriptNow, takeScript } from "./showScript";

const OLD = Uint8Array.from([1]);
const NEW = Uint8Array.from([2]);
const DRAWN_ON = Uint8Array.from([3]);

describe("the show's script at this moment", () => {
  it("is the one the show took until the viewer shows it, then the viewer's; a later step wins", async () => {
    const viewerShows = (bytes: Uint8Array | null) => () => Promise.resolve(bytes);
    // The replacement: shown at once, so what was drawn on it since counts.
    takeScript({ bytes: NEW, own: true }, true);
    expect(await scriptBytesNow(viewerShows(DRAWN_ON))).toBe(DRAWN_ON);
    // Its Undo: the viewer still holds the new script while it opens the old one.
    const undone = takeScript({ bytes: OLD, own: true }, false);
    expect(await savedScriptBytesNow(viewerShows(NEW))).toBe(OLD);
    // A Redo before the viewer has opened the old script: the old one must not be shown then.
    const redone = takeScript({ bytes: NEW, own: true }, false);
    expect(undone.stillCurrent()).toBe(false);
    expect(await scriptBytesNow(viewerShows(OLD))).toBe(NEW);
    redone.shown();
    expect(await scriptBytesNow(viewerShows(DRAWN_ON))).toBe(DRAWN_ON);
    // A viewer without a document yet: the bytes the show took.
    expect(await scriptBytesNow(viewerShows(null))).toBe(NEW);
  });

  it("a show without a script of its own saves none, while its sample still serves the import", async () => {
    takeScript({ bytes: OLD, own: false }, true);
    expect(showScriptNow()?.own).toBe(false);
    expect(await savedScriptBytesNow(() => Promise.resolve(OLD))).toBeNull();
    expect(await scriptBytesNow(() => Promise.resolve(OLD))).toBe(OLD);
  });
});
