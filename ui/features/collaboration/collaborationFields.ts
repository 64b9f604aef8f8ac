// What the collaboration window reads from the core and sends it: a discovered server, the
// address a host listens on and the one it tells the others to type.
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

/** The address of every IPv4 interface, for a host that listens on all of them. */
export const EVERY_INTERFACE = "0.0.0.0";

/** The window's choice that stands for every interface (no interface is named so: names hold no spaces). */
export const ALL_INTERFACES = "all interfaces";

/** The address a host listens on for the window's choice (an interface's name, or
 * ALL_INTERFACES): the interface's first IPv4 address; null while nothing listed is chosen. */
export function listenAddress(choice: string, interfaces: readonly NetworkInterfaceInfo[]): string | null {
  if (choice === ALL_INTERFACES) return EVERY_INTERFACE;
  return interfaces.find((i) => i.name === choice)?.ipv4Addrs[0] ?? null;
}

const isLoopback = (address: string) => address.startsWith("127.");

/** Where the others reach a host listening on `host` (the address the core reports): that
 * address, or for a host on every interface the first address of the machine off loopback. */
export function joinAddressText(host: string | null, port: string | null, interfaces: readonly NetworkInterfaceInfo[]): string {
  if (host === null || port === null) return "…";
  if (host !== EVERY_INTERFACE) return `${host}:${port}`;
  const reachable = interfaces.flatMap((i) => i.ipv4Addrs).find((a) => !isLoopback(a));
  return `${reachable ?? "this computer's address"}:${port}`;
}

/** The interface a window offers first: one off loopback, for others on other computers. */
export function firstOffLoopback(interfaces: readonly NetworkInterfaceInfo[]): NetworkInterfaceInfo | null {
  return interfaces.find((i) => !i.ipv4Addrs.every(isLoopback)) ?? interfaces[0] ?? null;
}
