// The show's script as it stands at this moment, for whatever acts on it now: a save, an export,
// the import's reading of the current script. The show takes a script at once (a replacement, or
// the Undo or Redo of one), while the viewer opens it some time later: until then the viewer's
// document is the one before, and its bytes are not the show's.
import { scriptBytesAsLoaded, scriptPdfArrived } from "./scriptPdf";

export interface ShowScript {
  // The script's bytes as the show took them (null: the show came without a script of its own
  // and the viewer shows the sample, fetched by address).
  readonly bytes: Uint8Array | null;
  // False when the show has no script of its own: the viewer shows the sample, a save writes none.
  readonly own: boolean;
}

interface Taken extends ShowScript {
  // Whether the viewer shows this script now, so that what was drawn on it counts.
  inViewer: boolean;
}

let taken: Taken | null = null;

// The script the window opened with, until the show takes another.
function current(): Taken | null {
  if (taken) return taken;
  const pdf = scriptPdfArrived();
  return pdf && { bytes: scriptBytesAsLoaded(pdf), own: !pdf.isSample, inViewer: true };
}

export const showScriptNow = (): ShowScript | null => current();

// Whether the viewer shows the show's script now (not the one before it, while an Undo or Redo of
// a replacement has the show's script opened).
export const showScriptInViewer = (): boolean => current()?.inViewer ?? true;

// The show takes `script`; `inViewer` when the viewer shows it already. The answer marks it
// shown once the viewer has opened it, and says whether it is still the show's script then.
export function takeScript(script: ShowScript, inViewer: boolean): { stillCurrent(): boolean; shown(): void } {
  const mine: Taken = { bytes: script.bytes, own: script.own, inViewer };
  taken = mine;
  return {
    stillCurrent: () => taken === mine,
    shown: () => void (mine.inViewer = true),
  };
}

// The bytes of the show's script now: the viewer's, with what was drawn on the script, while it
// shows that script; otherwise those the show took. `viewerBytes` is asked at once, so that a
// later document of the viewer cannot stand in for this one.
export function scriptBytesNow(viewerBytes: () => Promise<Uint8Array | null>): Promise<Uint8Array | null> {
  const script = current();
  if (!script) return viewerBytes();
  if (!script.inViewer) return Promise.resolve(script.bytes);
  const fallback = script.bytes;
  return viewerBytes().then((bytes) => bytes ?? fallback);
}

// What a save writes as the show's script now: none for a show that has none.
export function savedScriptBytesNow(viewerBytes: () => Promise<Uint8Array | null>): Promise<Uint8Array | null> {
  const script = current();
  return script && !script.own ? Promise.resolve(null) : scriptBytesNow(viewerBytes);
}
