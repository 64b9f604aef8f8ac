// The page side of the window shell's bridge: commands to the core, events from it, and the
// operations a page may apply to its own window and to dialogs.
//
// Inside the shell, a page posts JSON messages to the script message handler "wrenfold"; the
// shell answers by calling `receive` on the object it finds at `window.__wrenfoldBridge`.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface ShellEvent<T = JsonValue> {
  event: string;
  payload: T;
  // The label of the window the event was sent to, or null when it went to every window.
  target: string | null;
}

export type EventTarget = { kind: "Any" } | { kind: "Window"; label: string };

export interface ListenOptions {
  target?: EventTarget | string;
}

export type UnlistenFn = () => void;

interface WindowInfo {
  label: string;
  platform: string;
}

interface MessageHandler {
  postMessage(message: string): void;
}

type Incoming =
  | { kind: "result"; id: number; ok: true; value: JsonValue }
  | { kind: "result"; id: number; ok: false; error: string }
  | { kind: "event"; event: string; payload: JsonValue; target: string | null; fromCore?: boolean };

interface Pending {
  resolve: (value: JsonValue) => void;
  reject: (error: string) => void;
}

interface Listener {
  event: string;
  target: string | null;
  handler: (event: ShellEvent) => void;
}

declare global {
  interface Window {
    __wrenfoldWindow?: WindowInfo;
    __wrenfoldBridge?: { receive(message: Incoming): void };
    webkit?: { messageHandlers?: { wrenfold?: MessageHandler } };
  }
}

// Events a page takes only from the core: the replicas' updates, the native menus' commands,
// the OSC server's UI behaviours and the save requests. Another page could emit any of them
// (the shell relays page events), so the shell's mark on core events decides.
const CORE_ONLY_EVENTS = new Set([
  "SaveShowFile",
  "SaveAsShowFile",
  "ExportPdf",
  "ExportTable",
  "MergeShowFile",
  "OpenPreferences",
  "OpenAboutShowFile",
  "OpenRenumberCues",
  "OpenRenumberCuesInCategory",
  "EditPerformanceLayout",
  "ToggleEditPerformanceMode",
  "Undo",
  "Redo",
  "ZoomIn",
  "ZoomOut",
  "SelectAll",
  "ClearCueSelection",
  "OpenFind",
  "GotoCue",
  "AddCue",
  "osc_ui_behavior",
]);

export function isCoreOnlyEvent(event: string): boolean {
  return event.startsWith("crdt_update_") || CORE_ONLY_EVENTS.has(event);
}

const pending = new Map<number, Pending>();
const listeners = new Set<Listener>();
let nextId = 1;

function handler(): MessageHandler | undefined {
  return window.webkit?.messageHandlers?.wrenfold;
}

export function isInShell(): boolean {
  return handler() !== undefined && window.__wrenfoldWindow !== undefined;
}

// "linux", "windows", "macos", ...; empty outside the shell.
export function platform(): string {
  return isInShell() ? window.__wrenfoldWindow!.platform : "";
}

function receive(message: Incoming): void {
  if (message.kind === "result") {
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(message.error);
    return;
  }
  // The replicas' updates and the menus' commands are taken from the core alone, whatever a page
  // may have sent.
  if (isCoreOnlyEvent(message.event) && message.fromCore !== true) return;
  for (const listener of [...listeners]) {
    if (listener.event !== message.event) continue;
    if (listener.target !== null && listener.target !== message.target) continue;
    try {
      listener.handler({ event: message.event, payload: message.payload, target: message.target });
    } catch (error) {
      console.error(`listener of ${message.event} failed:`, error);
    }
  }
}

window.__wrenfoldBridge = { receive };

// Calls a named command of the core with one object of arguments. Resolves with the command's
// JSON result; rejects with its error text.
export function invoke<T = JsonValue>(command: string, args: { [key: string]: JsonValue } = {}): Promise<T> {
  const post = handler();
  if (!post) return Promise.reject("not running inside the window shell");
  const id = nextId++;
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: JsonValue) => void, reject });
    post.postMessage(JSON.stringify({ kind: "invoke", id, command, args }));
  });
}

// Hears the named event. With a target, only events sent to that window label are heard.
export async function listen<T = JsonValue>(
  event: string,
  handle: (event: ShellEvent<T>) => void,
  options: ListenOptions = {},
): Promise<UnlistenFn> {
  const target = options.target;
  const label = target === undefined ? null
    : typeof target === "string" ? target
    : target.kind === "Window" ? target.label : null;
  const listener: Listener = { event, target: label, handler: handle as (event: ShellEvent) => void };
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

// Sends an event to every window, or to the window with the given label.
export function emit(event: string, payload: JsonValue = null): Promise<void> {
  return invoke<null>("plugin:event|emit", { event, payload }).then(() => undefined);
}
export function emitTo(label: string, event: string, payload: JsonValue = null): Promise<void> {
  return invoke<null>("plugin:event|emit_to", { target: label, event, payload }).then(() => undefined);
}

export interface PhysicalSize { width: number; height: number }
export interface PhysicalPosition { x: number; y: number }

// The operations a page may apply to its own window.
export class CurrentWindow {
  constructor(readonly label: string) {}

  private call<T>(operation: string): Promise<T> {
    return invoke<T>(`plugin:window|${operation}`, { label: this.label });
  }

  title(): Promise<string> { return this.call("title"); }
  isMaximized(): Promise<boolean> { return this.call("is_maximized"); }
  isFocused(): Promise<boolean> { return this.call("is_focused"); }
  isDecorated(): Promise<boolean> { return this.call("is_decorated"); }
  innerSize(): Promise<PhysicalSize> { return this.call("inner_size"); }
  outerPosition(): Promise<PhysicalPosition> { return this.call("outer_position"); }
  scaleFactor(): Promise<number> { return this.call("scale_factor"); }
  toggleMaximize(): Promise<void> { return this.call("toggle_maximize"); }
  minimize(): Promise<void> { return this.call("minimize"); }
  close(): Promise<void> { return this.call("close"); }
  startDragging(): Promise<void> { return this.call("start_dragging"); }

  // Hears the shell's notifications about this window: "resized", "moved", "focus",
  // "theme-changed".
  onWindowEvent(kind: string, handle: (payload: JsonValue) => void): Promise<UnlistenFn> {
    return listen(`wrenfold://window/${kind}`, (e) => handle(e.payload), { target: this.label });
  }
}

export function currentWindow(): CurrentWindow {
  return new CurrentWindow(isInShell() ? window.__wrenfoldWindow!.label : "");
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

function messageDialog(message: string, buttons: "ok" | "okCancel", options: MessageOptions): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|message", {
    message,
    buttons,
    title: options.title ?? null,
    kind: options.kind ?? "info",
    okLabel: options.okLabel ?? null,
    cancelLabel: options.cancelLabel ?? null,
  });
}

// A message box with one button; resolves when it is closed.
export function message(text: string, options: MessageOptions = {}): Promise<boolean> {
  return messageDialog(text, "ok", options);
}
// A question with OK and Cancel; resolves true for OK.
export function confirm(text: string, options: MessageOptions = {}): Promise<boolean> {
  return messageDialog(text, "okCancel", options);
}
// The same question worded as yes or no.
export function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  return messageDialog(text, "okCancel", { okLabel: "Yes", cancelLabel: "No", ...options });
}

export interface DialogFilter { name: string; extensions: string[] }

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The save dialog; resolves with the chosen path, or null when the user cancelled.
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", {
    title: options.title ?? null,
    defaultPath: options.defaultPath ?? null,
    filters: (options.filters ?? []).map((f) => ({ name: f.name, extensions: f.extensions })),
  });
}
