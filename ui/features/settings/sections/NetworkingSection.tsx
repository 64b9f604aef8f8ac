// Networking: the document's OSC server (on or off, its interface and port, its logs) through
// the core's commands, and the show's network destinations for outgoing OSC (never undone).
//
// A server that could not listen (its port held by another program) is said to be offline with
// the core's reason, in the status dot's tooltip ("Offline: " and the reason) and in a line under
// the switch: the core reports such a server by a failure message only, and a red dot alone left
// the person with a switch that is on, a server that is not, and no word why.
import AddIcon from "@mui/icons-material/Add";
import DeleteOutlineIcon from "@mui/icons-material/DeleteOutline";
import ErrorOutlineIcon from "@mui/icons-material/ErrorOutline";
import HelpOutlineIcon from "@mui/icons-material/HelpOutline";
import { Box, Button, IconButton, InputAdornment, MenuItem, Select, Stack, Switch, TextField, Tooltip, Typography } from "@mui/material";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { appInvoke } from "../../../foundation/appInvoke";
import { currentPlatform } from "../../../foundation/platform";
import { useAppEvent } from "../../../foundation/useAppEvent";
import { networkDestinationActions } from "../../show/definitionActions";
import { useShowSelector } from "../../show/hooks";
import { shallowListEqual } from "../../show/selectors";
import type { NetworkDestination } from "../../show/stateTypes";
import { ListHeader, ListRowCard, SettingsCard } from "../SettingsCard";
import {
  chosenInterface,
  hostingInterfaces,
  interfaceLabel,
  isValidIpAddress,
  isValidPort,
  splitSocketAddress,
  storedDestinationName,
  storedIpAddress,
  storedPort,
  type NetworkInterfaceInfo,
} from "../settingsFields";
import { SortableRows } from "../SortableRows";

const BIND_FAILURE = "Failed to bind OSC server: ";
const COLUMNS = "minmax(160px, 1.5fr) minmax(180px, 2fr) 130px 60px 40px";

// The dot says whether the server listens; `failure`, the core's reason when it could not.
function StatusDot({ online, failure }: { online: boolean | null; failure: string | null }) {
  const dot = <Box data-testid="osc-server-status" data-online={String(online)} sx={{ width: 20, height: 20, borderRadius: "50%", bgcolor: online === null && !failure ? "grey.500" : online ? "success.main" : "error.main" }} />;
  return online === null && !failure ? dot : <Tooltip title={online ? "Online" : failure ? `Offline: ${failure}` : "Offline"}>{dot}</Tooltip>;
}

function InvalidMark({ title }: { title: string }) {
  return (
    <InputAdornment position="end">
      <Tooltip title={title}>
        <ErrorOutlineIcon color="error" fontSize="small" aria-label={title} />
      </Tooltip>
    </InputAdornment>
  );
}

function OscServerControls() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [online, setOnline] = useState<boolean | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [interfaces, setInterfaces] = useState<NetworkInterfaceInfo[]>([]);
  const [chosen, setChosen] = useState<string>("");
  const [port, setPort] = useState("");
  const [applying, setApplying] = useState(false);

  const readSettings = useCallback(async () => {
    const [listed, address] = await Promise.all([appInvoke("get_available_hosting_interfaces"), appInvoke<string>("get_osc_network_settings")]);
    const usable = hostingInterfaces(listed);
    const current = splitSocketAddress(address);
    setInterfaces(usable);
    setChosen(chosenInterface(usable, current?.host ?? null)?.name ?? "");
    setPort(current?.port ?? "");
  }, []);
  useEffect(() => {
    let active = true;
    void appInvoke<boolean>("get_osc_server_enabled").then((on) => active && setEnabled(on === true));
    void appInvoke<boolean>("get_server_status").then((status) => active && typeof status === "boolean" && setOnline(status));
    return () => {
      active = false;
    };
  }, []);
  useEffect(() => {
    if (enabled) void readSettings();
  }, [enabled, readSettings]);
  useAppEvent<boolean>("ServerStatusUpdate", (e) => {
    if (typeof e.payload === "boolean") setOnline(e.payload);
    if (e.payload === true) setFailure(null);
  });
  // A server that cannot listen (its port taken by another program) reports no status of its
  // own: the core says why in a failure message, and a server online again has none.
  useAppEvent<string>("FailureMessage", (e) => {
    if (typeof e.payload === "string" && e.payload.startsWith(BIND_FAILURE)) setFailure(e.payload.slice(BIND_FAILURE.length));
  });

  const toggle = async (on: boolean) => {
    const reply = await appInvoke<string>("set_osc_server_enabled", { enabled: on ? "enabled" : "disabled" });
    if (reply !== null) setEnabled(reply === "enabled");
  };
  const apply = async () => {
    const item = interfaces.find((i) => i.name === chosen);
    if (!item || !isValidPort(port)) return;
    setApplying(true);
    await appInvoke("set_osc_network_settings", { port: Number(port), interface: { name: item.name, ipv4Addrs: item.ipv4Addrs, ipv6Addrs: item.ipv6Addrs } });
    setApplying(false);
    await readSettings();
  };
  const portValid = isValidPort(port);
  return (
    <Stack spacing={1.5} sx={{ mb: 2 }}>
      <Typography variant="subtitle2">Network Receive</Typography>
      <Box sx={{ display: "flex", alignItems: "center", gap: 2 }}>
        <Typography>OSC Server</Typography>
        <Switch checked={enabled === true} disabled={enabled === null} onChange={(e) => void toggle(e.target.checked)} slotProps={{ input: { "aria-label": "OSC Server" } }} />
        <StatusDot online={online} failure={failure} />
        <Tooltip title="OSC Documentation">
          <IconButton aria-label="OSC Documentation" onClick={() => void appInvoke("open_documentation_window_command", { documentationType: "OscApi" })}>
            <HelpOutlineIcon />
          </IconButton>
        </Tooltip>
      </Box>
      {failure && !online && (
        <Typography data-testid="osc-server-failure" variant="body2" color="error">
          {failure}
        </Typography>
      )}
      {enabled && (
        <Box sx={{ display: "flex", alignItems: "center", gap: 1.5, flexWrap: "wrap" }}>
          <Select
            size="small"
            value={interfaces.some((i) => i.name === chosen) ? chosen : ""}
            displayEmpty
            onChange={(e) => setChosen(String(e.target.value))}
            inputProps={{ "aria-label": "Select Network Interface" }}
            sx={{ minWidth: 280 }}
          >
            {interfaces.length === 0 && <MenuItem value="">None</MenuItem>}
            {interfaces.map((item) => (
              <MenuItem key={item.name} value={item.name}>
                {interfaceLabel(item)}
              </MenuItem>
            ))}
          </Select>
          <TextField
            size="small"
            label="Port"
            value={port}
            onChange={(e) => setPort(e.target.value.trim())}
            onKeyDown={(e) => e.key === "Enter" && void apply()}
            sx={{ width: 130 }}
            slotProps={{ htmlInput: { "aria-label": "OSC server port", inputMode: "numeric" }, input: { endAdornment: portValid ? undefined : <InvalidMark title="Invalid Port Number" /> } }}
          />
          <Button variant="outlined" disabled={!portValid || !chosen || applying} onClick={() => void apply()}>
            Apply
          </Button>
        </Box>
      )}
      <Box sx={{ display: "flex", alignItems: "center", gap: 1 }}>
        <Typography>Open OSC Log</Typography>
        <Button size="small" variant="outlined" onClick={() => void appInvoke("open_osc_log_window_command")}>
          Incoming
        </Button>
        <Button size="small" variant="outlined" onClick={() => void appInvoke("open_outgoing_osc_log_window_command")}>
          Outgoing
        </Button>
      </Box>
    </Stack>
  );
}

// A field edited freely and stored when left or on Enter. A stored value that the typed text
// already stands for (an invalid port stored as none) leaves the text as typed.
function StoredOnLeave({ value, label, placeholder, invalid, numeric, storedText, onStore }: {
  value: string;
  label: string;
  placeholder: string;
  invalid?: (text: string) => string | null;
  numeric?: boolean;
  storedText(text: string): string;
  onStore(text: string): void;
}) {
  const [text, setText] = useState(value);
  const typed = useRef(text);
  typed.current = text;
  useEffect(() => {
    if (storedText(typed.current) !== value) setText(value);
    // Only a new stored value resets the text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  const problem = invalid?.(text) ?? null;
  return (
    <TextField
      size="small"
      value={text}
      placeholder={placeholder}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => onStore(text)}
      onKeyDown={(e) => e.key === "Enter" && onStore(text)}
      slotProps={{ htmlInput: { "aria-label": label, ...(numeric ? { inputMode: "numeric" } : {}) }, input: { endAdornment: problem ? <InvalidMark title={problem} /> : undefined } }}
    />
  );
}

function DestinationRow({ destination, handle, afterDelete }: { destination: NetworkDestination; handle: ReactNode; afterDelete(): void }) {
  const { id } = destination;
  const update = (partial: Partial<NetworkDestination>) => networkDestinationActions.updateNetworkDestination(id, partial);
  return (
    <ListRowCard columns={COLUMNS}>
      <StoredOnLeave
        value={destination.name}
        label="Destination name"
        placeholder={`Destination ${id}`}
        storedText={(text) => storedDestinationName(text, id)}
        onStore={(text) => storedDestinationName(text, id) !== destination.name && update({ name: storedDestinationName(text, id) })}
      />
      <StoredOnLeave
        value={destination.ipAddress ?? ""}
        label="IP Address"
        placeholder="192.168.0.1"
        storedText={(text) => storedIpAddress(text) ?? ""}
        invalid={(text) => (text.trim() !== "" && !isValidIpAddress(text.trim()) ? "Invalid IP Address" : null)}
        onStore={(text) => storedIpAddress(text) !== destination.ipAddress && update({ ipAddress: storedIpAddress(text) })}
      />
      <StoredOnLeave
        value={destination.port === null || destination.port === undefined ? "" : String(destination.port)}
        label="Port"
        placeholder="5300"
        storedText={(text) => String(storedPort(text) ?? "")}
        numeric
        invalid={(text) => (text.trim() !== "" && !isValidPort(text.trim()) ? "Invalid Port" : null)}
        onStore={(text) => storedPort(text) !== destination.port && update({ port: storedPort(text) })}
      />
      <Tooltip title="Delete destination">
        <IconButton
          aria-label={`Delete destination ${destination.name}`}
          onClick={() => {
            networkDestinationActions.deleteNetworkDestination(id);
            afterDelete();
          }}
          sx={{ "&:hover": { color: "error.main" } }}
        >
          <DeleteOutlineIcon />
        </IconButton>
      </Tooltip>
      {handle}
    </ListRowCard>
  );
}

export function NetworkingSection({ recheckWarnings }: { recheckWarnings(): void }) {
  const destinations = useShowSelector((s) => s.settings.networkDestinations);
  const ids = useShowSelector((s) => s.settings.networkDestinations.map((d) => d.id), shallowListEqual);
  const byId = new Map(destinations.map((d) => [d.id, d]));
  return (
    <SettingsCard title="Connections">
      {!currentPlatform().isMobile && <OscServerControls />}
      <Typography variant="subtitle2" sx={{ mb: 1 }}>
        Network Send
      </Typography>
      <ListHeader columns={COLUMNS} labels={["Name", "IP Address", "Port", "Delete", ""]} />
      <SortableRows
        label="Network destinations"
        ids={ids}
        onMove={(from, to) => networkDestinationActions.moveNetworkDestinationPosition(from, to)}
        renderRow={(id, _index, handle) => {
          const destination = byId.get(id);
          return destination ? <DestinationRow destination={destination} handle={handle} afterDelete={recheckWarnings} /> : null;
        }}
      />
      <Box sx={{ mt: 1.5 }}>
        <Button startIcon={<AddIcon />} onClick={() => networkDestinationActions.addNetworkDestination()}>
          Add Network Destination
        </Button>
      </Box>
    </SettingsCard>
  );
}
