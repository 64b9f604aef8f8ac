// Global: the application's appearance and update preferences, stored by the core.
import WarningAmberIcon from "@mui/icons-material/WarningAmber";
import { Box, Button, ButtonGroup, Switch, Typography } from "@mui/material";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { appInvoke } from "../../../foundation/appInvoke";
import { currentPlatform } from "../../../foundation/platform";
import { usePdfContentThemePreference, useThemePreference } from "../../../foundation/theme/themeHooks";
import { SettingsCard } from "../SettingsCard";

const THEMES = [
  ["light", "Light", "Light theme"],
  ["dark", "Dark", "Dark theme"],
  ["system", "System", "Follow system theme"],
] as const;
const PDF_THEMES = [
  ["light", "Standard", "Standard light PDF theme"],
  ["followAppTheme", "Follow Appearance", "Follow app theme"],
  ["dark", "Dark", "Dark PDF theme"],
] as const;

function Choice({ options, current, onChoose }: { options: readonly (readonly [string, string, string])[]; current: string; onChoose(value: string): void }) {
  return (
    <ButtonGroup size="small">
      {options.map(([value, label, aria]) => (
        <Button key={value} aria-label={aria} aria-pressed={current === value} variant={current === value ? "contained" : "outlined"} onClick={() => onChoose(value)}>
          {label}
        </Button>
      ))}
    </ButtonGroup>
  );
}

const Row = ({ title, description, children }: { title: string; description?: ReactNode; children: ReactNode }) => (
  <Box sx={{ display: "flex", alignItems: "center", justifyContent: "space-between", gap: 2, py: 1 }}>
    <Box>
      <Typography>{title}</Typography>
      {description && <Typography variant="body2" color="text.secondary" component="div">{description}</Typography>}
    </Box>
    {children}
  </Box>
);

function Updates() {
  const [autoUpdate, setAutoUpdate] = useState<boolean | null>(null);
  const [checking, setChecking] = useState(false);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    void appInvoke<boolean>("get_autoupdate").then((on) => setAutoUpdate(on === true));
    return () => {
      if (settle.current) clearTimeout(settle.current);
    };
  }, []);
  const checkNow = async () => {
    setChecking(true);
    await appInvoke("check_for_updates_command");
    settle.current = setTimeout(() => setChecking(false), 2000);
  };
  return (
    <SettingsCard title="Updates">
      <Row title="Check for updates on launch">
        <Switch
          checked={autoUpdate === true}
          disabled={autoUpdate === null}
          onChange={async (e) => {
            const reply = await appInvoke<boolean>("set_autoupdate", { autoUpdate: e.target.checked });
            if (typeof reply === "boolean") setAutoUpdate(reply);
          }}
          slotProps={{ input: { "aria-label": "Check for updates on application start" } }}
        />
      </Row>
      <Row title="Check for updates now" description="Manually check for a new version">
        <Button variant="outlined" disabled={checking} onClick={() => void checkNow()}>
          {checking ? "Checking…" : "Check Now"}
        </Button>
      </Row>
    </SettingsCard>
  );
}

export function GlobalSection() {
  const theme = useThemePreference();
  const pdfTheme = usePdfContentThemePreference();
  return (
    <>
      <SettingsCard title="Appearance">
        <Row title="Appearance">
          <Choice options={THEMES} current={theme} onChoose={(systemTheme) => void appInvoke("set_theme_value", { systemTheme })} />
        </Row>
        <Row
          title="PDF content theme"
          description={
            pdfTheme !== "light" && (
              <Box sx={{ display: "flex", alignItems: "center", gap: 0.5 }}>
                <WarningAmberIcon fontSize="small" color="warning" />
                In dark PDF mode, some images and graphics may have their colors inverted.
              </Box>
            )
          }
        >
          <Choice options={PDF_THEMES} current={pdfTheme} onChoose={(pdfContentTheme) => void appInvoke("set_pdf_content_theme_value", { pdfContentTheme })} />
        </Row>
      </SettingsCard>
      {!currentPlatform().isMobile && <Updates />}
    </>
  );
}
