// Whether an OSC extension of a cue can be sent, and where to.
import type { NetworkDestination } from "../showTypes";

export type OscTarget = { ok: true; ip: string; port: number } | { ok: false; reason: string };

const IPV4 = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;

export function isDottedIpv4(text: string): boolean {
  const match = IPV4.exec(text);
  return !!match && match.slice(1).every((part) => Number(part) <= 255);
}
export function validPort(port: unknown): number | null {
  const text = typeof port === "number" ? String(port) : typeof port === "string" ? port : "";
  return /^\d{1,5}$/.test(text) && Number(text) <= 65535 ? Number(text) : null;
}

export function resolveOscDestination(destinations: readonly NetworkDestination[], destinationId: string | null | undefined): OscTarget {
  if (destinations.length === 0) return { ok: false, reason: "No network destinations configured" };
  const destination = destinationId ? destinations.find((d) => d.id === destinationId) : undefined;
  if (!destination) return { ok: false, reason: "No network destination selected" };
  if (typeof destination.ipAddress !== "string" || !isDottedIpv4(destination.ipAddress))
    return { ok: false, reason: "Selected network destination has no valid IP address" };
  const port = validPort(destination.port);
  if (port === null) return { ok: false, reason: "Selected network destination has no valid port" };
  return { ok: true, ip: destination.ipAddress, port };
}

// The text a run of one OSC extension reports ("Test run OSC" shows it; Go does not).
export function oscRunResultText(target: OscTarget | null): string {
  if (target === null) return "No OSC data to send";
  return target.ok ? "Sent OSC command" : `Can't send OSC message: ${target.reason}`;
}
