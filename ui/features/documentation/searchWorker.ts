// The documentation search off the page's thread: the worker builds the index once from the
// pages it is sent, then answers each query with its sequence number.
import { createDocSearcher, type DocSearcher, type SearchablePage } from "./docSearch";

type Request = { kind: "pages"; pages: SearchablePage[] } | { kind: "search"; seq: number; query: string };

let searcher: DocSearcher | null = null;
self.onmessage = (e: MessageEvent<Request>) => {
  const request = e.data;
  if (request.kind === "pages") searcher = createDocSearcher(request.pages);
  else self.postMessage({ seq: request.seq, results: searcher?.search(request.query) ?? [] });
};
