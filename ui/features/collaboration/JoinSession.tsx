// Joining a collaboration host: the hosts mDNS finds on the network, or an address and port
// typed as the host's window shows them. Used by the collaboration window and the welcome window.
import { Button, List, ListItemButton, ListItemText, Stack, TextField, Typography } from "@mui/material";
import { useEffect, useRef, useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { useAppEvent } from "../../foundation/useAppEvent";
import { isValidIpAddress, isValidPort } from "../settings/settingsFields";
import { foundServer, type FoundServer } from "./collaborationFields";

// A command whose failure text goes to `onError` rather than to the window's failure message.
export async function collabCall<T>(command: string, args: Record<string, string | number>, onError: (text: string) => void) {
  let failed = false;
  const value = await appInvoke<T>(command, args, { suppressFailureMessage: true, onError: (text) => ((failed = true), onError(text)) });
  return { ok: !failed, value };
}

// Hosting and joining both need the name the others see: it is saved first; without one the
// core's own refusal says what is missing.
export const saveCollaborationName = async (username: string, onError: (text: string) => void) =>
  (await collabCall<string>("set_username_command", { username }, onError)).ok;

// Joins with the name saved first; on success the core closes the calling window.
export async function joinSession(ip: string, port: string, username: string, onError: (text: string) => void) {
  if (!isValidIpAddress(ip) || !isValidPort(port)) return onError("Enter an IPv4 address and a port from 0 to 65535.");
  if (await saveCollaborationName(username, onError))
    await collabCall("join_collaboration_server_command", { address: ip, port: Number(port) }, onError);
}

// The hosts found since the window opened, each once; the browse starts with it.
function useFoundServers(): FoundServer[] {
  const [found, setFound] = useState<FoundServer[]>([]);
  useEffect(() => void appInvoke("find_mdns_servers_command", {}, { suppressFailureMessage: true }), []);
  useAppEvent("found_collab_server", (e) => {
    const server = foundServer(e.payload);
    if (server) setFound((list) => [...list.filter((s) => s.ip !== server.ip || s.port !== server.port), server]);
  });
  return found;
}

export function JoinSessionSection({ busy, onJoin }: { busy: boolean; onJoin: (ip: string, port: string) => void }) {
  const found = useFoundServers();
  const [address, setAddress] = useState("");
  const [port, setPort] = useState("");
  // The Join button reads what the fields hold when it is pressed.
  const typed = useRef({ address, port });
  typed.current = { address, port };
  return (
    <>
      <Typography variant="subtitle1">Join a session</Typography>
      <List dense data-testid="collab-found">
        {found.length === 0 && <Typography variant="body2" color="text.secondary">Looking for sessions on this network…</Typography>}
        {found.map((s) => (
          <ListItemButton key={`${s.ip}:${s.port}`} disabled={busy} onClick={() => onJoin(s.ip, String(s.port))} data-testid="collab-found-server">
            <ListItemText primary={`${s.ip}:${s.port}`} secondary={s.name} />
          </ListItemButton>
        ))}
      </List>
      <Stack direction="row" spacing={1} alignItems="center">
        <TextField label="Address" size="small" value={address} onChange={(e) => setAddress(e.target.value)} inputProps={{ "data-testid": "collab-address" }} />
        <TextField label="Port" size="small" value={port} onChange={(e) => setPort(e.target.value)} sx={{ width: 100 }} inputProps={{ "data-testid": "collab-port" }} />
        <Button variant="outlined" disabled={busy} onClick={() => onJoin(typed.current.address.trim(), typed.current.port.trim())} data-testid="collab-join">Join</Button>
      </Stack>
    </>
  );
}

// The name field both windows show, filled with the name in effect.
export function useCollaborationName() {
  const [username, setUsername] = useState("");
  const latest = useRef(username);
  latest.current = username;
  useEffect(() => {
    void appInvoke<string>("get_effective_username_command").then((name) => typeof name === "string" && setUsername(name));
  }, []);
  const field = (
    <TextField label="Your name" size="small" value={username} onChange={(e) => setUsername(e.target.value)} inputProps={{ "data-testid": "collab-username" }} />
  );
  return { field, current: () => latest.current };
}
