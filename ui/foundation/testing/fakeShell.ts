// A stand-in for the window shell in unit tests: records what the page posts to the bridge,
// answers commands through a test's handler and loops emitted events back to the page.
import type { JsonValue } from "../../bridge/bridge";

export type Answer = { ok: true; value: JsonValue } | { ok: false; error: string } | "never";

export interface PostedInvoke {
  command: string;
  args: { [key: string]: JsonValue };
}

export interface FakeShell {
  invocations: PostedInvoke[];
  commands(): string[];
  emit(event: string, payload: JsonValue, target?: string | null): void;
  // Answers the n-th posted command (one the handler left unanswered with "never").
  answerLater(index: number, answer: Exclude<Answer, "never">): void;
  uninstall(): void;
}

type Receive = (message: unknown) => void;

export function installFakeShell(
  options: { label?: string; platform?: string; answer?: (command: string, args: { [key: string]: JsonValue }) => Answer } = {},
): FakeShell {
  const label = options.label ?? "Welcome";
  const invocations: PostedInvoke[] = [];
  const ids: number[] = [];
  const receive = () => (window as unknown as { __wrenfoldBridge: { receive: Receive } }).__wrenfoldBridge.receive;
  const deliver = (event: string, payload: JsonValue, target: string | null) =>
    receive()({ kind: "event", event, payload, target });
  const w = window as unknown as { webkit?: unknown; __wrenfoldWindow?: unknown };
  w.__wrenfoldWindow = { label, platform: options.platform ?? "linux" };
  w.webkit = {
    messageHandlers: {
      wrenfold: {
        postMessage(text: string) {
          const message = JSON.parse(text);
          invocations.push({ command: message.command, args: message.args });
          ids.push(message.id);
          let answer: Answer;
          if (message.command === "plugin:event|emit_to") {
            queueMicrotask(() => deliver(message.args.event, message.args.payload, message.args.target));
            answer = { ok: true, value: null };
          } else if (message.command === "plugin:event|emit") {
            queueMicrotask(() => deliver(message.args.event, message.args.payload, null));
            answer = { ok: true, value: null };
          } else {
            answer = options.answer?.(message.command, message.args) ?? { ok: true, value: null };
          }
          if (answer === "never") return;
          queueMicrotask(() => receive()({ kind: "result", id: message.id, ...answer }));
        },
      },
    },
  };
  return {
    invocations,
    commands: () => invocations.map((i) => i.command),
    emit: (event, payload, target = null) => deliver(event, payload, target),
    answerLater: (index, answer) => receive()({ kind: "result", id: ids[index], ...answer }),
    uninstall: () => {
      delete w.webkit;
      delete w.__wrenfoldWindow;
    },
  };
}
