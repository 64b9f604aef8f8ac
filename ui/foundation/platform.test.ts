// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { platformPredicates } from "./platform";

describe("platform predicates", () => {
  const rows: Array<[boolean, string, string[]]> = [
    [false, "linux", []],
    [false, "windows", []],
    [true, "macos", ["isInShell", "isMacOS", "isDesktop", "usesSeamlessTitleBar"]],
    [true, "windows", ["isInShell", "isWindows", "isDesktop"]],
    [true, "linux", ["isInShell", "isLinux", "isDesktop", "usesSeamlessTitleBar"]],
    [true, "ios", ["isInShell", "isIOS", "isMobile"]],
    [true, "android", ["isInShell", "isAndroid", "isMobile"]],
    [true, "plan9", ["isInShell"]],
  ];
  it.each(rows)("in shell %s on %s: true are %j", (inShell, name, expected) => {
    const truths = Object.entries(platformPredicates(inShell, name)).filter(([, v]) => v).map(([k]) => k);
    expect(truths.sort()).toEqual([...expected].sort());
  });
});
