// What the collaboration window reads from the core: a discovered server, and the address a
// host tells the others to type.
import type { NetworkInterfaceInfo } from "../settings/settingsFields";

export interface FoundServer {
  name: string;
  ip: string;
  port: number;
}

/** A `found_collab_server` payload, or null when it is not one. */
export function foundServer(payload: unknown): FoundServer | null {
  if (!payload || typeof payload !== "object") return null;
  const { name, ip, port } = payload as Record<string, unknown>;
  if (typeof ip !== "string" || typeof port !== "number" || !Number.isInteger(port)) return null;
  return { name: typeof name === "string" ? name : "", ip, port };
}

/** The host listens on every interface; the others reach it at the chosen interface's address. */
export function joinAddressText(chosen: NetworkInterfaceInfo | null, port: string | null): string {
  if (port === null) return "…";
  return `${chosen?.ipv4Addrs[0] ?? "this computer's address"}:${port}`;
}
