// The collaboration window of one document: host the show on the chosen network interface (or
// on every one), or join a host found by mDNS or typed as address and port; while a session
// runs, its role, where the others join, the people in it and the way out.
import { Box, Button, Divider, List, ListItem, ListItemText, MenuItem, Select, Stack, Typography } from "@mui/material";
import { useCallback, useEffect, useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { useAppEvent } from "../../foundation/useAppEvent";
import { hostingInterfaces, splitSocketAddress, type NetworkInterfaceInfo } from "../settings/settingsFields";
import { ALL_INTERFACES, firstOffLoopback, joinAddressText, listenAddress } from "./collaborationFields";
import { collabCall, JoinSessionSection, joinSession, saveCollaborationName, useCollaborationName } from "./JoinSession";

type Role = "none" | "host" | "client";

interface Session {
  role: Role | null;
  users: string[];
  clients: number;
  // The address and port the hosted server listens on.
  host: string | null;
  port: string | null;
}

const NO_SESSION: Session = { role: null, users: [], clients: 0, host: null, port: null };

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
    host: splitSocketAddress(address)?.host ?? null,
    port: splitSocketAddress(address)?.port ?? null,
  };
}

export function CollaborationPage() {
  useBlockContextMenu();
  const platform = currentPlatform();
  const [session, setSession] = useState<Session>(NO_SESSION);
  const name = useCollaborationName();
  const [interfaces, setInterfaces] = useState<NetworkInterfaceInfo[]>([]);
  const [chosen, setChosen] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const refresh = useCallback(async () => setSession(await readSession()), []);
  useEffect(() => {
    void refresh();
    void appInvoke("get_available_hosting_interfaces").then((listed) => {
      const usable = hostingInterfaces(listed);
      setInterfaces(usable);
      setChosen(firstOffLoopback(usable)?.name ?? ALL_INTERFACES);
    });
  }, [refresh]);
  useAppEvent("CollaborationRoleChange", () => void refresh());
  useAppEvent("CollaborationPresenceChange", () => void refresh());
  useAppEvent("CollaborationClientCountChange", () => void refresh());
  useAppEvent("CollabServerSocketChange", () => void refresh());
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
  // The server listens on the chosen interface alone, on every one only when that is the choice.
  const address = listenAddress(chosen, interfaces);
  const host = () =>
    run(async () => address !== null && (await saveCollaborationName(name.current(), setError)) &&
      (await collabCall("start_collaboration_server_command", { address }, setError)));
  const join = (ip: string, port: string) => run(() => joinSession(ip, port, name.current(), setError));
  const leave = () => run(() => collabCall("stop_collaboration_server_command", {}, setError));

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
                <Typography data-testid="collab-join-address">Others join at {joinAddressText(session.host, session.port, interfaces)}</Typography>
                <Typography data-testid="collab-client-count">Connected clients: {session.clients}</Typography>
              </>
            )}
            <Typography variant="subtitle2">People in this session</Typography>
            <List dense data-testid="collab-users">
              {/* Each name in a list item of its own: screen readers skip what a list holds outside one. */}
              {session.users.map((user) => (
                <ListItem key={user} disablePadding>
                  <ListItemText primary={user} data-testid="collab-user" />
                </ListItem>
              ))}
            </List>
            <Button variant="contained" color="error" disabled={busy} onClick={() => void leave()} data-testid="collab-leave">
              {session.role === "host" ? "Stop hosting" : "Leave session"}
            </Button>
          </Stack>
        ) : (
          <>
            {name.field}
            <Typography variant="subtitle1">Host this show</Typography>
            <Stack direction="row" spacing={1} alignItems="center">
              <Select size="small" value={address === null ? "" : chosen} displayEmpty onChange={(e) => setChosen(String(e.target.value))} sx={{ flexGrow: 1 }} data-testid="collab-interface">
                {interfaces.map((i) => <MenuItem key={i.name} value={i.name}>{`${i.name} (${i.ipv4Addrs.join(", ")})`}</MenuItem>)}
                <MenuItem value={ALL_INTERFACES}>All interfaces</MenuItem>
              </Select>
              <Button variant="contained" disabled={busy || address === null} onClick={() => void host()} data-testid="collab-host">Host</Button>
            </Stack>
            <Divider />
            <JoinSessionSection busy={busy} onJoin={(ip, port) => void join(ip, port)} />
          </>
        )}
      </Stack>
    </Box>
  );
}
