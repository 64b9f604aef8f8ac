import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { JsonValue } from "../../bridge/bridge";
import type { Answer } from "../../foundation/testing/fakeShell";
import { fakeShellPerTest } from "../../foundation/testing/fakeShellPerTest";
import { CollaborationPage } from "./CollaborationPage";

const shells = fakeShellPerTest();

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const INTERFACES = [
  { name: "lo", ipv4Addrs: ["127.0.0.1"], ipv6Addrs: ["::1"] },
  { name: "eth0", ipv4Addrs: ["192.168.1.20"], ipv6Addrs: [] },
];

// A core that hosts when asked: its answers follow the session it is in.
function core(): (command: string, args: { [key: string]: JsonValue }) => Answer {
  let role = "none";
  let listening = "";
  const answers: Record<string, (args: { [key: string]: JsonValue }) => JsonValue> = {
    get_available_hosting_interfaces: () => INTERFACES,
    get_effective_username_command: () => "Mina",
    set_username_command: () => "Mina",
    get_collaboration_role_command: () => role,
    get_active_collaboration_usernames_command: () => (role === "host" ? ["Mina"] : []),
    get_collaboration_client_count_command: () => 0,
    get_collab_server_socket_address_command: () => (role === "host" ? `${listening}:5000` : null),
    start_collaboration_server_command: (args) => ((role = "host"), (listening = String(args.address)), null),
  };
  return (command, args) => ({ ok: true, value: answers[command]?.(args) ?? null });
}

describe("CollaborationPage", () => {
  it("lists each host found once and joins the chosen one with the name saved first", async () => {
    const shell = shells.install({ label: "Collaboration:1", answer: core() });
    render(<CollaborationPage />);
    await flush();
    expect(shell.commands()).toContain("find_mdns_servers_command");
    const announce = (payload: JsonValue) => act(() => shell?.emit("found_collab_server", payload));
    announce({ name: "Wrenfold Collaboration Server", ip: "192.168.1.30", port: 4100 });
    announce({ name: "renamed", ip: "192.168.1.30", port: 4100 });
    announce({ name: "no port", ip: "192.168.1.31" });
    announce({ name: "other", ip: "192.168.1.32", port: 4200 });
    await flush();
    const found = screen.getAllByTestId("collab-found-server");
    expect(found.map((row) => row.textContent)).toEqual(["192.168.1.30:4100renamed", "192.168.1.32:4200other"]);
    act(() => fireEvent.change(screen.getByTestId("collab-username"), { target: { value: "Ana" } }));
    act(() => fireEvent.click(found[1]));
    await flush();
    const posted = shell.invocations.filter((i) => i.command === "set_username_command" || i.command === "join_collaboration_server_command");
    expect(posted).toEqual([
      { command: "set_username_command", args: { username: "Ana" } },
      { command: "join_collaboration_server_command", args: { address: "192.168.1.32", port: 4200 } },
    ]);
  });

  it("hosts and tells the others the chosen interface's address with the hosted port", async () => {
    const shell = shells.install({ label: "Collaboration:1", answer: core() });
    render(<CollaborationPage />);
    await flush();
    act(() => fireEvent.click(screen.getByTestId("collab-host")));
    await flush();
    await flush();
    expect(screen.getByTestId("collab-role").textContent).toBe("Hosting this show");
    // Not the loopback interface: the others are on other computers. The server listens there alone.
    expect(shell.invocations.find((i) => i.command === "start_collaboration_server_command")?.args).toEqual({ address: "192.168.1.20" });
    expect(screen.getByTestId("collab-join-address").textContent).toBe("Others join at 192.168.1.20:5000");
    expect(screen.getAllByTestId("collab-user").map((u) => u.textContent)).toEqual(["Mina"]);
    // The names are list items, which is how screen readers (and AT-SPI) reach them.
    expect(within(screen.getByTestId("collab-users")).getAllByRole("listitem").map((u) => u.textContent)).toEqual(["Mina"]);
    expect(screen.getByTestId("collab-leave").textContent).toBe("Stop hosting");
  });

  it.each([
    ["lo (127.0.0.1)", "127.0.0.1", "127.0.0.1:5000"],
    // On every interface the others are told the machine's address off loopback.
    ["All interfaces", "0.0.0.0", "192.168.1.20:5000"],
  ])("hosts on the interface chosen as %s", async (option, address, shown) => {
    const shell = shells.install({ label: "Collaboration:1", answer: core() });
    render(<CollaborationPage />);
    await flush();
    act(() => fireEvent.mouseDown(within(screen.getByTestId("collab-interface")).getByRole("combobox")));
    act(() => fireEvent.click(screen.getByRole("option", { name: option })));
    act(() => fireEvent.click(screen.getByTestId("collab-host")));
    await flush();
    await flush();
    expect(shell.invocations.find((i) => i.command === "start_collaboration_server_command")?.args).toEqual({ address });
    expect(screen.getByTestId("collab-join-address").textContent).toBe(`Others join at ${shown}`);
  });
});
