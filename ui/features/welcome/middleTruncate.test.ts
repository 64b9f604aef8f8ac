import { describe, expect, it } from "vitest";
import { fileNameOf, middleTruncatePath, shortenFileName } from "./middleTruncate";

// A fit test that records every form tried and lets through texts up to `width` characters.
function recording(width: number) {
  const tried: string[] = [];
  return { tried, fits: (text: string) => (tried.push(text), text.length <= width) };
}

describe("middle truncation", () => {
  const hamlet = "C:\\Users\\me\\Documents\\Shows\\Hamlet.wfx";

  it.each([
    [17, "C:\\...\\Hamlet.wfx"],
    [25, "C:\\Users\\...\\Hamlet.wfx"],
    [14, "...\\Hamlet.wfx"],
    [11, "Hamlet.wfx"],  // even the minimal form is too wide: the name alone
    [9, "H...t.wfx"],
    [1000, "C:\\Users\\me\\Documents\\Shows\\Hamlet.wfx"],
  ])("in %i characters shows %j", (width, shown) => {
    expect(middleTruncatePath(hamlet, recording(width).fits)).toBe(shown);
  });

  it("keeps the order of folder forms for a Windows path", () => {
    const { tried, fits } = recording(14);
    middleTruncatePath(hamlet, fits);
    expect(tried).toEqual([
      hamlet,
      "...\\Hamlet.wfx",
      "C:\\Users\\me\\Documents\\Shows\\...\\Hamlet.wfx",
      "C:\\Users\\me\\Documents\\...\\Hamlet.wfx",
      "C:\\Users\\me\\...\\Hamlet.wfx",
      "C:\\Users\\...\\Hamlet.wfx",
      "C:\\...\\Hamlet.wfx",
      "C:\\...\\Hamlet.wfx",
    ]);
  });

  it("builds absolute prefixes from the root and ends with the root form", () => {
    const { tried, fits } = recording(16);
    expect(middleTruncatePath("/home/me/shows/hamlet.wfx", fits)).toBe("/.../hamlet.wfx");
    expect(tried).toEqual([
      "/home/me/shows/hamlet.wfx",
      ".../hamlet.wfx",
      "/home/me/shows/.../hamlet.wfx",
      "/home/me/.../hamlet.wfx",
      "/home/.../hamlet.wfx",
      "/.../hamlet.wfx",
    ]);
  });

  it("shortens a name around its middle, keeping the extension", () => {
    expect(shortenFileName("Hamlet.wfx", (t) => t.length <= 9)).toBe("H...t.wfx");
    expect(shortenFileName("Hamlet.wfx", (t) => t.length <= 7)).toBe("....wfx");
    expect(shortenFileName("Hamlet.wfx", (t) => t.length <= 3)).toBe("...");
    expect(shortenFileName("Hamlet.wfx", () => false)).toBe("Hamlet.wfx");
  });

  it("treats a name whose only dot is its first character as having no extension", () => {
    expect(shortenFileName(".hiddenfile", (t) => t.length <= 8)).toBe(".hi...le");
  });

  it("shortens a path without separators as a name", () => {
    expect(middleTruncatePath("averyverylongname.wfx", (t) => t.length <= 12)).toBe("ave...me.wfx");
  });

  it.each([
    ["/a/b/Hamlet.wfx", "Hamlet.wfx"],
    ["C:\\Shows\\Macbeth.wfx", "Macbeth.wfx"],
    ["plain.wfx", "plain.wfx"],
    ["/folder/", "/folder/"],
  ])("the name of %j is %j", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });
});
