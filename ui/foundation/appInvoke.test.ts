// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { appEmitTo, appInvoke, appListen, currentWindowLabel, resetWebStub, webStubInvoke } from "./appInvoke";
import { fakeShellPerTest } from "./testing/fakeShellPerTest";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("webStubInvoke outside the shell", () => {
  afterEach(resetWebStub);

  it.each([
    ["get_theme_value", {}, "system"],
    ["get_pdf_content_theme_value", {}, "light"],
    ["get_username_command", {}, null],
    ["get_effective_username_command", {}, null],
    ["get_autoupdate", {}, false],
    ["get_osc_server_enabled", {}, false],
    ["get_collaboration_client_count_command", {}, 0],
    ["get_active_collaboration_usernames_command", {}, []],
    ["get_collaboration_role_command", {}, "none"],
    ["get_collab_server_socket_address_command", {}, null],
    ["get_osc_network_settings", {}, null],
    ["get_server_status", {}, null],
    ["get_available_hosting_interfaces", {}, []],
    ["get_osc_message_log_command", {}, []],
    ["find_mdns_servers_command", {}, []],
    ["get_recent_file_paths", {}, null],
  ])("%s answers %j", async (command, args, answer) => {
    expect(await appInvoke(command, args)).toEqual(answer);
  });

  it("keeps the trimmed user name, and null for a blank one", async () => {
    expect(await appInvoke("set_username_command", { username: "  Ada  " })).toBe("Ada");
    expect(await appInvoke("get_effective_username_command")).toBe("Ada");
    expect(await appInvoke("set_username_command", { username: "   " })).toBeNull();
    expect(await appInvoke("get_username_command")).toBeNull();
  });

  it("keeps the PDF content theme and announces it in the page", async () => {
    const heard: unknown[] = [];
    const stop = await appListen("PdfContentThemeChange", (e) => heard.push(e.payload));
    expect(await appInvoke("set_pdf_content_theme_value", { pdfContentTheme: "dark" })).toBe("dark");
    expect(await appInvoke("set_pdf_content_theme_value", { pdfContentTheme: 3 })).toBe("dark");
    expect(await appInvoke("get_pdf_content_theme_value")).toBe("dark");
    stop();
    expect(heard).toEqual(["dark"]);
  });

  it("logs unknown commands at debug level", () => {
    const debug = vi.spyOn(console, "debug").mockImplementation(() => undefined);
    expect(webStubInvoke("open_acknowledgements_window_command")).toBeNull();
    expect(debug).toHaveBeenCalledWith("[web stub] appInvoke(open_acknowledgements_window_command)");
  });

  it("names the page's window as the first document's script window", () => {
    expect(currentWindowLabel()).toBe("Document:1-Pdf");
  });
});

describe("appInvoke inside the shell", () => {
  const shells = fakeShellPerTest();

  function failures(label: string) {
    const heard: unknown[] = [];
    appListen("FailureMessage", (e) => heard.push(e.payload), { target: { kind: "Window", label } });
    return heard;
  }

  it("passes the command and its arguments and resolves with the answer", async () => {
    shells.install({ answer: (command, args) => ({ ok: true, value: { command, args } }) });
    expect(await appInvoke("new_window_with_file", { file: "/shows/a.wfx" })).toEqual({
      command: "new_window_with_file",
      args: { file: "/shows/a.wfx" },
    });
  });

  it.each([
    ["timeout", "Error: timeout"],
    ["mailbox full", "Error: mailbox full"],
    [{ code: 3 }, "Error: An unexpected error occurred"],
  ])("a rejection %j resolves null and shows %j in the calling window only", async (error, shown) => {
    shells.install({ label: "Welcome", answer: () => ({ ok: false, error: error as string }) });
    const here = failures("Welcome");
    const elsewhere = failures("Document:1-Pdf");
    expect(await appInvoke("get_recent_file_paths")).toBeNull();
    await flush();
    expect(here).toEqual([shown]);
    expect(elsewhere).toEqual([]);
  });

  it("with suppressFailureMessage hands the bare text to onError and shows nothing", async () => {
    shells.install({ answer: () => ({ ok: false, error: "actor stopped" }) });
    const here = failures("Welcome");
    const onError = vi.fn();
    expect(await appInvoke("get_recent_file_paths", {}, { onError, suppressFailureMessage: true })).toBeNull();
    await flush();
    expect(onError).toHaveBeenCalledWith("actor stopped");
    expect(here).toEqual([]);
  });

  it("on a mobile platform answers the window commands inside the page", async () => {
    const shell = shells.install({ platform: "ios" });
    const heard: unknown[] = [];
    await appListen("open_documentation_window_command", (e) => heard.push(e.payload));
    expect(await appInvoke("open_documentation_window_command", { documentationType: "widgets" })).toBeNull();
    expect(shell.commands()).toEqual([]);
    expect(heard).toEqual(["widgets"]);
  });
});

describe("event wrappers", () => {
  const shells = fakeShellPerTest();

  it("outside the shell deliver in the page and ignore the target", async () => {
    const heard: unknown[] = [];
    const stop = await appListen("OpenPdfImport", (e) => heard.push(e.payload));
    await appEmitTo("Somewhere", "OpenPdfImport", { path: "/a.pdf" });
    stop();
    await appEmitTo("Somewhere", "OpenPdfImport", null);
    expect(heard).toEqual([{ path: "/a.pdf" }]);
  });

  it("inside the shell hear only their window's events when a target is given", async () => {
    const shell = shells.install({ label: "Welcome" });
    const mine: unknown[] = [], any: unknown[] = [];
    await appListen("RecentFilesChange", (e) => mine.push(e.payload), { target: { kind: "Window", label: "Welcome" } });
    await appListen("RecentFilesChange", (e) => any.push(e.payload));
    shell.emit("RecentFilesChange", [1], "Welcome");
    shell.emit("RecentFilesChange", [2], "Update");
    shell.emit("RecentFilesChange", [3], null);
    expect(mine).toEqual([[1]]);
    expect(any).toEqual([[1], [2], [3]]);
  });

  it("inside the shell send emit-to through the core", async () => {
    const shell = shells.install({ label: "Welcome" });
    await appEmitTo("Welcome", "OpenPdfImport", null);
    expect(shell.invocations).toEqual([{ command: "plugin:event|emit_to", args: { target: "Welcome", event: "OpenPdfImport", payload: null } }]);
  });
});
