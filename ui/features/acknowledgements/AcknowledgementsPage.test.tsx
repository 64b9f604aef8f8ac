import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../foundation/testing/fakeShell";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { AcknowledgementsPage } from "./AcknowledgementsPage";
import { Markdown } from "./Markdown";
import { parseInline, parseMarkdown } from "./markdownParser";
import { pdfJsNotice } from "./texts";

// The licence file beside the program's configuration, read from disk (the pages' types know no
// Node modules, hence the untyped import).
async function packagedLicence(): Promise<string> {
  const nodeFs = "node:fs";
  const { readFileSync } = (await import(/* @vite-ignore */ nodeFs)) as { readFileSync(path: string, encoding: "utf8"): string };
  // A path, not the URL (the page environment's URL class is not Node's), and the module's URL
  // through a variable, which keeps the build from taking the file for an asset of the page.
  const here = import.meta.url;
  return readFileSync(decodeURIComponent(new URL("../../../LICENSE.txt", here).pathname), "utf8");
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("markdown", () => {
  it("reads headings, paragraphs, lists and inline runs", () => {
    expect(parseMarkdown("## Title\n\nSome **bold** and *soft*\ntext.\n\n- one\n- [two](https://a.test/x)\n\n### Sub")).toEqual([
      { kind: "heading", level: 2, children: [{ kind: "text", text: "Title" }] },
      { kind: "paragraph", children: [
        { kind: "text", text: "Some " }, { kind: "strong", children: [{ kind: "text", text: "bold" }] },
        { kind: "text", text: " and " }, { kind: "emphasis", children: [{ kind: "text", text: "soft" }] },
        { kind: "text", text: " text." },
      ] },
      { kind: "list", items: [[{ kind: "text", text: "one" }], [{ kind: "link", href: "https://a.test/x", children: [{ kind: "text", text: "two" }] }]] },
      { kind: "heading", level: 3, children: [{ kind: "text", text: "Sub" }] },
    ]);
  });

  it("keeps markup as text", () => {
    expect(parseInline("<img src=x onerror=alert(1)>")).toEqual([{ kind: "text", text: "<img src=x onerror=alert(1)>" }]);
    render(<Markdown source={"<script>bad()</script> and <b>x</b>"} />);
    expect(document.querySelector("script, b")).toBeNull();
  });

  it("opens links in the system browser instead of navigating", async () => {
    const shell = installFakeShell({ label: "Acknowledgements" });
    render(<Markdown source="See [the site](https://a.test/privacy)." />);
    fireEvent.click(screen.getByText("the site"));
    await flush();
    expect(shell.invocations).toEqual([{ command: "open_external_url_command", args: { url: "https://a.test/privacy" } }]);
    shell.uninstall();
  });
});

describe("AcknowledgementsPage", () => {
  const shells = fakeShellPerTest();

  it("has the five sections in order, all mounted, the first one shown", async () => {
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response("lib 1.0 (MIT)\n\nMIT text", { status: 200 }))));
    render(<AcknowledgementsPage />);
    await flush();
    expect(screen.getAllByRole("button").filter((b) => b.getAttribute("aria-pressed") !== null).map((b) => b.getAttribute("aria-label"))).toEqual([
      "Acknowledgements", "EULA", "Privacy Policy", "JavaScript Libraries", "Native Libraries",
    ]);
    const shown = () => ["About", "EULA", "Privacy", "JS", "Native"].filter((s) => screen.getByTestId(`section-${s}`).style.display !== "none" && getComputedStyle(screen.getByTestId(`section-${s}`)).display !== "none");
    expect(shown()).toEqual(["About"]);
    expect(screen.getByAltText("Wrenfold Logo")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("JavaScript Libraries"));
    expect(shown()).toEqual(["JS"]);
    expect(screen.getByTestId("js-licenses").textContent).toBe(`lib 1.0 (MIT)\n\nMIT text\n${pdfJsNotice}`);
    expect(screen.getByTitle("Native library licenses").getAttribute("src")).toBe("/native-licenses.html");
  });

  it("a failed licence load shows the PDF viewer notice alone", async () => {
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response("", { status: 404 }))));
    render(<AcknowledgementsPage />);
    await flush();
    expect(screen.getByTestId("js-licenses").textContent).toBe(pdfJsNotice);
  });

  it("copies the agreement and says so for two seconds", async () => {
    const licence = await packagedLicence();
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response("x"))));
    const writeText = vi.fn((_text: string) => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<AcknowledgementsPage />);
    await flush();
    fireEvent.click(screen.getByLabelText("EULA"));
    vi.useFakeTimers();
    fireEvent.click(screen.getAllByText("Copy")[0]);
    await act(async () => { await Promise.resolve(); });
    // The agreement shown and copied is the licence file packaged with the program.
    expect(writeText.mock.calls[0][0]).toBe(licence);
    expect(screen.getByText("Copied")).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.queryByText("Copied")).toBeNull();
    vi.useRealTimers();
  });
});
