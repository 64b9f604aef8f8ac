// The one way page code calls a core command, hears core events and signals other pages.
// Outside the window shell (a plain browser, unit tests) commands get canned answers and
// events stay inside the page.
import * as bridge from "../bridge/bridge";
import type { JsonValue, UnlistenFn } from "../bridge/bridge";
import { currentPlatform } from "./platform";

export type Args = { [key: string]: JsonValue };

export interface InvokeOptions {
  onError?: (text: string) => void;
  // True, or a test of the failure's text: a failure it passes is not shown to the person (one
  // the page repairs by itself).
  suppressFailureMessage?: boolean | ((text: string) => boolean);
}

export interface AppEvent<T = JsonValue> {
  event: string;
  payload: T;
}

export type ListenTarget = { kind: "Window"; label: string };

export interface AppListenOptions {
  target?: ListenTarget;
}

export const FAILURE_MESSAGE_EVENT = "FailureMessage";
const OUTSIDE_SHELL_LABEL = "Document:1-Pdf";

const pageEvents = new EventTarget();

export function currentWindowLabel(): string {
  return bridge.isInShell() ? bridge.currentWindow().label : OUTSIDE_SHELL_LABEL;
}

function dispatchInPage(event: string, payload: JsonValue): void {
  pageEvents.dispatchEvent(new CustomEvent(event, { detail: payload }));
}

export async function appListen<T = JsonValue>(
  event: string,
  handler: (event: AppEvent<T>) => void,
  options: AppListenOptions = {},
): Promise<UnlistenFn> {
  // In-page events also reach a page inside the shell: a mobile build tells its own screens.
  const listener = (e: Event) => handler({ event, payload: (e as CustomEvent).detail as T });
  pageEvents.addEventListener(event, listener);
  const stopInPage = () => pageEvents.removeEventListener(event, listener);
  if (!bridge.isInShell()) return stopInPage;
  const stopShell = await bridge.listen<T>(event, (e) => handler({ event: e.event, payload: e.payload }), {
    target: options.target,
  });
  return () => {
    stopInPage();
    stopShell();
  };
}

export async function appEmit(event: string, payload: JsonValue = null): Promise<void> {
  if (bridge.isInShell()) return bridge.emit(event, payload);
  dispatchInPage(event, payload);
}

export async function appEmitTo(label: string, event: string, payload: JsonValue = null): Promise<void> {
  if (bridge.isInShell()) return bridge.emitTo(label, event, payload);
  dispatchInPage(event, payload);
}

// The answers a page gets outside the shell, so that it renders and behaves plausibly.
const stubState: { username: string | null; pdfContentTheme: string } = {
  username: null,
  pdfContentTheme: "light",
};

export function resetWebStub(): void {
  stubState.username = null;
  stubState.pdfContentTheme = "light";
}

const fixedStubAnswers: { [command: string]: JsonValue } = {
  get_theme_value: "system",
  get_autoupdate: false,
  get_osc_server_enabled: false,
  get_collaboration_client_count_command: 0,
  get_active_collaboration_usernames_command: [],
  get_collaboration_role_command: "none",
  get_collab_server_socket_address_command: null,
  get_osc_network_settings: null,
  get_server_status: null,
  get_available_hosting_interfaces: [],
  get_osc_message_log_command: [],
  find_mdns_servers_command: [],
};

export function webStubInvoke(command: string, args: Args = {}): JsonValue {
  switch (command) {
    case "get_pdf_content_theme_value":
      return stubState.pdfContentTheme;
    case "set_pdf_content_theme_value":
      if (typeof args.pdfContentTheme === "string") {
        stubState.pdfContentTheme = args.pdfContentTheme;
        dispatchInPage("PdfContentThemeChange", stubState.pdfContentTheme);
      }
      return stubState.pdfContentTheme;
    case "get_username_command":
    case "get_effective_username_command":
      return stubState.username;
    case "set_username_command": {
      const trimmed = typeof args.username === "string" ? args.username.trim() : "";
      stubState.username = trimmed === "" ? null : trimmed;
      return stubState.username;
    }
  }
  if (Object.prototype.hasOwnProperty.call(fixedStubAnswers, command)) {
    const answer = fixedStubAnswers[command];
    return Array.isArray(answer) ? [] : answer;
  }
  console.debug(`[web stub] appInvoke(${command})`);
  return null;
}

// Commands a mobile build answers inside its one window.
const MOBILE_IN_PAGE_COMMANDS = new Set(["open_documentation_window_command", "open_acknowledgements_window_command"]);

export async function appInvoke<T = JsonValue>(
  command: string,
  args: Args = {},
  options: InvokeOptions = {},
): Promise<T | null> {
  if (currentPlatform().isMobile && MOBILE_IN_PAGE_COMMANDS.has(command)) {
    dispatchInPage(command, command === "open_documentation_window_command" ? (args.documentationType ?? null) : null);
    return null;
  }
  if (!bridge.isInShell()) return webStubInvoke(command, args) as T | null;
  try {
    return await bridge.invoke<T>(command, args);
  } catch (rejection) {
    const text = typeof rejection === "string" ? rejection : "An unexpected error occurred";
    options.onError?.(text);
    const quiet = options.suppressFailureMessage;
    if (!(typeof quiet === "function" ? quiet(text) : quiet)) {
      appEmitTo(currentWindowLabel(), FAILURE_MESSAGE_EVENT, `Error: ${text}`).catch(() => undefined);
    }
    return null;
  }
}
