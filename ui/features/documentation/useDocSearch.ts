// The page's side of the search: queries go to the search worker, and only the answer to the
// latest query is taken. Without workers (unit tests) the index lives in the page.
import { useCallback, useEffect, useRef } from "react";
import { createDocSearcher, type SearchablePage, type SearchResult } from "./docSearch";

interface Engine {
  ask(seq: number, query: string): void;
  stop(): void;
}

function startEngine(pages: readonly SearchablePage[], answer: (seq: number, results: SearchResult[]) => void): Engine {
  if (typeof Worker === "undefined") {
    const searcher = createDocSearcher(pages);
    return { ask: (seq, query) => queueMicrotask(() => answer(seq, searcher.search(query))), stop: () => undefined };
  }
  const worker = new Worker(new URL("./searchWorker.ts", import.meta.url), { type: "module" });
  worker.onmessage = (e: MessageEvent<{ seq: number; results: SearchResult[] }>) => answer(e.data.seq, e.data.results);
  worker.postMessage({ kind: "pages", pages: pages.map(({ id, title, markdown }) => ({ id, title, markdown })) });
  return { ask: (seq, query) => worker.postMessage({ kind: "search", seq, query }), stop: () => worker.terminate() };
}

export function useDocSearch(pages: readonly SearchablePage[], onResults: (results: SearchResult[]) => void) {
  const latest = useRef(0);
  const deliver = useRef(onResults);
  deliver.current = onResults;
  const engine = useRef<Engine | null>(null);
  useEffect(() => {
    const started = startEngine(pages, (seq, results) => {
      if (seq === latest.current) deliver.current(results);
    });
    engine.current = started;
    return () => {
      started.stop();
      if (engine.current === started) engine.current = null;
    };
  }, [pages]);
  return useCallback((query: string) => {
    latest.current += 1;
    engine.current?.ask(latest.current, query);
  }, []);
}
