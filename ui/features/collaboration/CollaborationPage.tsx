// The collaboration window of one document: host the show on the local network, or join a host
// found by mDNS or typed as address and port; while a session runs, its role, the people in it
// and the way out.
import { Box, Button, Divider, List, ListItemButton, ListItemText, MenuItem, Select, Stack, TextField, Typography } from "@mui/material";
import { useCallback, useEffect, useRef, useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { useAppEvent } from "../../foundation/useAppEvent";
import { hostingInterfaces, isValidIpAddress, isValidPort, splitSocketAddress, type NetworkInterfaceInfo } from "../settings/settingsFields";
import { foundServer, joinAddressText, type FoundServer } from "./collaborationFields";

type Role = "none" | "host" | "client";

interface Session {
  role: Role | null;
  users: string[];
  clients: number;
  port: string | null;
}

const NO_SESSION: Session = { role: null, users: [], clients: 0, port: null };

// Every failure stays in this window, beside the control that caused it.
async function call<T>(command: string, args: Record<string, string | number> = {}, onError: (text: string) => void) {
  let failed = false;
  const value = await appInvoke<T>(command, args, { suppressFailureMessage: true, onError: (text) => ((failed = true), onError(text)) });
  return { ok: !failed, value };
}

async function readSession(): Promise<Session> {
  const [role, users, clients, address] = await Promise.all([
    appInvoke<string>("get_collaboration_role_command", {}, { suppressFailureMessage: true }),
    appInvoke<string[]>("get_active_collaboration_usernames_command", {}, { suppressFailureMessage: true }),
    appInvoke<number>("get_collaboration_client_count_command", {}, { suppressFailureMessage: true }),
    appInvoke<string>("get_collab_server_socket_address_command", {}, { suppressFailureMessage: true }),
  ]);
  return {
    role: role === "host" || role === "client" || role === "none" ? role : null,
    users: Array.isArray(users) ? users.map(String) : [],
    clients: typeof clients === "number" ? clients : 0,
    port: splitSocketAddress(address)?.port ?? null,
  };
}

export function CollaborationPage() {
  useBlockContextMenu();
  const platform = currentPlatform();
  const [session, setSession] = useState<Session>(NO_SESSION);
  const [username, setUsername] = useState("");
  const [interfaces, setInterfaces] = useState<NetworkInterfaceInfo[]>([]);
  const [chosen, setChosen] = useState("");
  const [found, setFound] = useState<FoundServer[]>([]);
  const [address, setAddress] = useState("");
  const [port, setPort] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The handlers read what the fields hold when they run, not what the last render saw.
  const fields = useRef({ username, address, port });
  fields.current = { username, address, port };

  const refresh = useCallback(async () => setSession(await readSession()), []);
  useEffect(() => {
    void refresh();
    void appInvoke<string>("get_effective_username_command").then((name) => typeof name === "string" && setUsername(name));
    void appInvoke("get_available_hosting_interfaces").then((listed) => {
      const usable = hostingInterfaces(listed);
      setInterfaces(usable);
      setChosen((usable.find((i) => !i.ipv4Addrs.every((a) => a.startsWith("127."))) ?? usable[0])?.name ?? "");
    });
    void appInvoke("find_mdns_servers_command", {}, { suppressFailureMessage: true });
  }, [refresh]);
  useAppEvent("CollaborationRoleChange", () => void refresh());
  useAppEvent("CollaborationPresenceChange", () => void refresh());
  useAppEvent("CollaborationClientCountChange", () => void refresh());
  useAppEvent("CollabServerSocketChange", () => void refresh());
  useAppEvent("found_collab_server", (e) => {
    const server = foundServer(e.payload);
    if (server) setFound((list) => [...list.filter((s) => s.ip !== server.ip || s.port !== server.port), server]);
  });

  // Hosting and joining both need the name the others see: it is saved first; without one the
  // core's own refusal says what is missing.
  const saveName = async () => (await call<string>("set_username_command", { username: fields.current.username }, setError)).ok;
  const run = async (action: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } finally {
      setBusy(false);
      await refresh();
    }
  };
  const host = () => run(async () => (await saveName()) && (await call("start_collaboration_server_command", {}, setError)));
  const join = (ip: string, joinPort: string) =>
    run(async () => {
      if (!isValidIpAddress(ip) || !isValidPort(joinPort)) return setError("Enter an IPv4 address and a port from 0 to 65535.");
      if (await saveName()) await call("join_collaboration_server_command", { address: ip, port: Number(joinPort) }, setError);
    });
  const leave = () => run(() => call("stop_collaboration_server_command", {}, setError));

  const chosenInterface = interfaces.find((i) => i.name === chosen) ?? null;
  const inSession = session.role === "host" || session.role === "client";
  return (
    <Box sx={{ display: "flex", flexDirection: "column", height: "100vh", bgcolor: "background.default", color: "text.primary" }}>
      {!platform.isMobile && <SeamlessTitleBar title="Collaboration" height={30} buttonWidth={40} controlButtonHeight={30} forceShow={platform.isWindows} />}
      <Stack spacing={2} sx={{ p: 2, overflowY: "auto" }}>
        {error && <Typography color="error" data-testid="collab-error">{error}</Typography>}
        {inSession ? (
          <Stack spacing={1} data-testid="collab-session">
            <Typography variant="h6" data-testid="collab-role">
              {session.role === "host" ? "Hosting this show" : "Joined a host"}
            </Typography>
            {session.role === "host" && (
              <>
                <Typography data-testid="collab-join-address">Others join at {joinAddressText(chosenInterface, session.port)}</Typography>
                <Typography data-testid="collab-client-count">Connected clients: {session.clients}</Typography>
              </>
            )}
            <Typography variant="subtitle2">People in this session</Typography>
            <List dense data-testid="collab-users">
              {session.users.map((name) => <ListItemText key={name} primary={name} data-testid="collab-user" />)}
            </List>
            <Button variant="contained" color="error" disabled={busy} onClick={() => void leave()} data-testid="collab-leave">
              {session.role === "host" ? "Stop hosting" : "Leave session"}
            </Button>
          </Stack>
        ) : (
          <>
            <TextField label="Your name" size="small" value={username} onChange={(e) => setUsername(e.target.value)} inputProps={{ "data-testid": "collab-username" }} />
            <Typography variant="subtitle1">Host this show</Typography>
            <Stack direction="row" spacing={1} alignItems="center">
              <Select size="small" value={chosenInterface ? chosen : ""} displayEmpty onChange={(e) => setChosen(String(e.target.value))} sx={{ flexGrow: 1 }} data-testid="collab-interface">
                {interfaces.map((i) => <MenuItem key={i.name} value={i.name}>{`${i.name} (${i.ipv4Addrs.join(", ")})`}</MenuItem>)}
              </Select>
              <Button variant="contained" disabled={busy} onClick={() => void host()} data-testid="collab-host">Host</Button>
            </Stack>
            <Divider />
            <Typography variant="subtitle1">Join a session</Typography>
            <List dense data-testid="collab-found">
              {found.length === 0 && <Typography variant="body2" color="text.secondary">Looking for sessions on this network…</Typography>}
              {found.map((s) => (
                <ListItemButton key={`${s.ip}:${s.port}`} disabled={busy} onClick={() => void join(s.ip, String(s.port))} data-testid="collab-found-server">
                  <ListItemText primary={`${s.ip}:${s.port}`} secondary={s.name} />
                </ListItemButton>
              ))}
            </List>
            <Stack direction="row" spacing={1} alignItems="center">
              <TextField label="Address" size="small" value={address} onChange={(e) => setAddress(e.target.value)} inputProps={{ "data-testid": "collab-address" }} />
              <TextField label="Port" size="small" value={port} onChange={(e) => setPort(e.target.value)} sx={{ width: 100 }} inputProps={{ "data-testid": "collab-port" }} />
              <Button variant="outlined" disabled={busy} onClick={() => void join(fields.current.address.trim(), fields.current.port.trim())} data-testid="collab-join">Join</Button>
            </Stack>
          </>
        )}
      </Stack>
    </Box>
  );
}
