import { describe, expect, it } from "vitest";
import {
  chosenInterface,
  followPositionText,
  hostingInterfaces,
  interfaceLabel,
  isValidIpAddress,
  isValidPort,
  nextVisibility,
  paletteColour,
  splitSocketAddress,
  storedDestinationName,
  storedFollowPosition,
  storedIpAddress,
  storedPort,
} from "./settingsFields";
import { dropIndex } from "./SortableRows";

describe("destination fields", () => {
  it.each([
    ["192.168.0.1", true],
    ["0.0.0.0", true],
    ["255.255.255.255", true],
    ["256.1.1.1", false],
    ["1.2.3", false],
    ["1.2.3.4.5", false],
    ["1..2.3", false],
    ["a.b.c.d", false],
    [" 1.2.3.4", false],
    ["1.2.3.-4", false],
    ["", false],
  ])("IP address %j valid: %s", (text, valid) => expect(isValidIpAddress(text)).toBe(valid));

  it.each([
    ["5300", true, 5300],
    ["65535", true, 65535],
    ["65536", false, null],
    ["123456", false, null],
    ["53a0", false, null],
    ["-1", false, null],
    ["", false, null],
    [" 8000 ", false, 8000],
  ])("port %j valid: %s, stored as %s", (text, valid, stored) => {
    expect(isValidPort(text)).toBe(valid);
    expect(storedPort(text)).toBe(stored);
  });

  it("stores an empty address as null and an invalid one as typed; a blank name as the id's name", () => {
    expect(storedIpAddress("  ")).toBeNull();
    expect(storedIpAddress("10.0.0.300")).toBe("10.0.0.300");
    expect(storedDestinationName("  ", "abc")).toBe("Destination abc");
    expect(storedDestinationName("Desk", "abc")).toBe("Desk");
  });
});

describe("follow position", () => {
  it.each([
    [0, "Top of screen"],
    [0.01, "Top of screen"],
    [0.25, "25% down the screen"],
    [0.987, "99% down the screen"],
    [0.99, "Bottom of screen"],
    [1, "Bottom of screen"],
  ])("%s reads %j", (value, text) => expect(followPositionText(value)).toBe(text));

  it.each([
    [0.456, 0.46],
    [-0.2, 0],
    [1.7, 1],
    [Number.NaN, 0],
  ])("%s is stored as %s", (value, stored) => expect(storedFollowPosition(value)).toBe(stored));
});

describe("new items and visibility", () => {
  it("takes the palette colour by the count, wrapping after six", () => {
    expect([0, 1, 5, 6, 13].map(paletteColour)).toEqual(["#0002ff", "#FF6D6A", "#E9EC6B", "#0002ff", "#FF6D6A"]);
  });
  it("advances visible → hidden → skipped → visible", () => {
    expect([nextVisibility("visible"), nextVisibility("hidden"), nextVisibility("skipped")]).toEqual(["hidden", "skipped", "visible"]);
  });
});

describe("the OSC server's address and interfaces", () => {
  const listed = [
    { name: "lo", ipv4Addrs: ["127.0.0.1"], ipv6Addrs: ["::1"] },
    { name: "wg0", ipv4Addrs: [], ipv6Addrs: ["fe80::1"] },
    { name: "eth0", ipv4Addrs: ["192.168.1.20", "10.0.0.2"], ipv6Addrs: [] },
    { name: 5 },
  ];
  it("offers only interfaces with an IPv4 address, labelled with all of them", () => {
    const usable = hostingInterfaces(listed);
    expect(usable.map((i) => i.name)).toEqual(["lo", "eth0"]);
    expect(interfaceLabel(usable[1])).toBe("Interface eth0, Address 192.168.1.20, 10.0.0.2");
    expect(hostingInterfaces(null)).toEqual([]);
  });
  it("preselects the interface whose first address is the server's host, else the first", () => {
    const usable = hostingInterfaces(listed);
    expect(chosenInterface(usable, splitSocketAddress("192.168.1.20:8000")!.host)?.name).toBe("eth0");
    expect(chosenInterface(usable, "10.0.0.2")?.name).toBe("lo");
    expect(chosenInterface([], "10.0.0.2")).toBeNull();
  });
  it.each([
    ["127.0.0.1:8000", { host: "127.0.0.1", port: "8000" }],
    ["[::1]:9000", { host: "::1", port: "9000" }],
    [":8000", null],
    ["localhost", null],
    [null, null],
  ])("splits %j", (text, parts) => expect(splitSocketAddress(text)).toEqual(parts));
});

describe("reordering by dragging", () => {
  // Rows of 50 px whose midpoints are 25, 75, 125 and 175.
  const mids = [25, 75, 125, 175];
  it.each([
    [0, 130, 2],
    [0, 10, 0],
    [3, 60, 1],
    [3, 500, 3],
    [1, 80, 1],
  ])("row %s dropped at y %s lands at %s", (from, y, to) => expect(dropIndex(mids, from, y)).toBe(to));
});
