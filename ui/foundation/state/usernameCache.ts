// The page's cached effective user name: what the core answers for this installation, trimmed,
// null when empty. Every change tells the subscribers (the screens re-read; the window sync
// makes sure the user has settings in the show).
import { appInvoke } from "../appInvoke";

type Invoke = (command: string, args?: { [key: string]: string | null }) => Promise<unknown>;
type Listener = (name: string | null) => void;

export interface UsernameCache {
  cachedUsername(): string | null;
  subscribeUsername(listener: Listener): () => void;
  loadEffectiveUsername(): Promise<string | null>;
  saveUsername(name: string): Promise<string | null>;
}

const trimmedOrNull = (value: unknown) => {
  const text = typeof value === "string" ? value.trim() : "";
  return text === "" ? null : text;
};

export function createUsernameCache(invoke: Invoke): UsernameCache {
  let cached: string | null = null;
  const listeners = new Set<Listener>();
  const store = (value: unknown) => {
    cached = trimmedOrNull(value);
    for (const listener of [...listeners]) listener(cached);
    return cached;
  };
  return {
    cachedUsername: () => cached,
    subscribeUsername(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    loadEffectiveUsername: async () => store(await invoke("get_effective_username_command")),
    saveUsername: async (name) => store(await invoke("set_username_command", { username: trimmedOrNull(name) })),
  };
}

export const usernameCache = createUsernameCache((command, args) => appInvoke(command, args ?? {}));
export const { cachedUsername, subscribeUsername, loadEffectiveUsername, saveUsername } = usernameCache;
