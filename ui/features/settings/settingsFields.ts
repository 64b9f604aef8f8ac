// The rules of the settings dialog's fields: addresses and ports as typed, the follow position,
// new items' colours and the OSC server's address as the core reports it.
import type { CueCategoryVisibility } from "../cues/cueTypes";

/** New categories and timers take their colour from here, by the current count. */
export const NEW_ITEM_PALETTE = ["#0002ff", "#FF6D6A", "#EFBE7D", "#8BD3E6", "#b04500", "#E9EC6B"] as const;

export const paletteColour = (count: number) => NEW_ITEM_PALETTE[((Math.trunc(count) % 6) + 6) % 6];

/** A dotted IPv4 address of four numbers from 0 to 255. */
export function isValidIpAddress(text: string): boolean {
  const parts = text.split(".");
  return parts.length === 4 && parts.every((part) => /^[0-9]{1,3}$/.test(part) && Number(part) <= 255);
}

/** One to five digits, at most 65535. */
export function isValidPort(text: string): boolean {
  return /^[0-9]{1,5}$/.test(text) && Number(text) <= 65535;
}

/** A destination's address as stored: null when empty; an invalid text is kept as typed. */
export const storedIpAddress = (text: string): string | null => (text.trim() === "" ? null : text.trim());

/** A destination's port as stored: the number, or null when empty or invalid. */
export const storedPort = (text: string): number | null => (isValidPort(text.trim()) ? Number(text.trim()) : null);

/** A destination's name as stored: a blank one becomes "Destination " and the id. */
export const storedDestinationName = (text: string, id: string) => (text.trim() === "" ? `Destination ${id}` : text);

/** The follow position slider's value text. */
export function followPositionText(value: number): string {
  if (value <= 0.01) return "Top of screen";
  if (value >= 0.99) return "Bottom of screen";
  return `${Math.round(value * 100)}% down the screen`;
}

/** The follow position as stored: to the nearest hundredth, within 0..1. */
export const storedFollowPosition = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, Math.round(value * 100) / 100)) : 0);

const NEXT_VISIBILITY: Record<CueCategoryVisibility, CueCategoryVisibility> = { visible: "hidden", hidden: "skipped", skipped: "visible" };
export const nextVisibility = (visibility: CueCategoryVisibility) => NEXT_VISIBILITY[visibility] ?? "visible";
export const VISIBILITY_LABELS: Record<CueCategoryVisibility, string> = { visible: "Visible", hidden: "Hidden", skipped: "Skipped" };

/** The host and port of the OSC server's "host:port" text; null for anything else. */
export function splitSocketAddress(text: string | null | undefined): { host: string; port: string } | null {
  if (typeof text !== "string") return null;
  const colon = text.lastIndexOf(":");
  if (colon <= 0) return null;
  const host = text.slice(0, colon).replace(/^\[(.*)\]$/, "$1");
  return { host, port: text.slice(colon + 1) };
}

export interface NetworkInterfaceInfo {
  name: string;
  ipv4Addrs: string[];
  ipv6Addrs: string[];
}

/** The interfaces a server can listen on: those with an IPv4 address. */
export function hostingInterfaces(given: unknown): NetworkInterfaceInfo[] {
  if (!Array.isArray(given)) return [];
  return given.filter(
    (item): item is NetworkInterfaceInfo =>
      !!item && typeof item.name === "string" && Array.isArray(item.ipv4Addrs) && item.ipv4Addrs.length > 0 && Array.isArray(item.ipv6Addrs ?? []),
  ).map((item) => ({ name: item.name, ipv4Addrs: item.ipv4Addrs.map(String), ipv6Addrs: (item.ipv6Addrs ?? []).map(String) }));
}

export const interfaceLabel = (item: NetworkInterfaceInfo) => `Interface ${item.name}, Address ${item.ipv4Addrs.join(", ")}`;

/** The interface the server listens on (its first IPv4 address is the host), else the first. */
export function chosenInterface(interfaces: readonly NetworkInterfaceInfo[], host: string | null): NetworkInterfaceInfo | null {
  return interfaces.find((item) => item.ipv4Addrs[0] === host) ?? interfaces[0] ?? null;
}
