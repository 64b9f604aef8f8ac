// Adds one set of listeners to several targets; the returned function removes them all.
type Handlers = Record<string, (event: never) => void>;

export function listenAll(targets: readonly EventTarget[], handlers: Handlers, capture = false): () => void {
  const entries = Object.entries(handlers) as [string, EventListener][];
  for (const target of targets) for (const [type, handler] of entries) target.addEventListener(type, handler, capture);
  return () => {
    for (const target of targets) for (const [type, handler] of entries) target.removeEventListener(type, handler, capture);
  };
}
