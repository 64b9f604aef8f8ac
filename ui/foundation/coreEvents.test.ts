// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { listen } from "../bridge/bridge";

describe("events from the shell", () => {
  it("takes the replicas' updates from the core only", async () => {
    const heard: unknown[] = [];
    await listen("crdt_update_1", (e) => heard.push(e.payload));
    await listen("SelectionChanged", (e) => heard.push(e.payload));
    const receive = window.__wrenfoldBridge!.receive;
    receive({ kind: "event", event: "crdt_update_1", payload: "from a page", target: null, fromCore: false });
    receive({ kind: "event", event: "crdt_update_1", payload: "unmarked", target: null });
    receive({ kind: "event", event: "crdt_update_1", payload: "from the core", target: null, fromCore: true });
    receive({ kind: "event", event: "SelectionChanged", payload: "a page's own event", target: null, fromCore: false });
    expect(heard).toEqual(["from the core", "a page's own event"]);
  });
});
