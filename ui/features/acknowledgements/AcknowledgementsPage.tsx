import CheckIcon from "@mui/icons-material/Check";
import CodeIcon from "@mui/icons-material/Code";
import ContentCopyIcon from "@mui/icons-material/ContentCopy";
import DescriptionIcon from "@mui/icons-material/Description";
import FavoriteIcon from "@mui/icons-material/Favorite";
import MemoryIcon from "@mui/icons-material/Memory";
import PrivacyTipIcon from "@mui/icons-material/PrivacyTip";
import { Box, Button, Card, CardContent, Skeleton, ToggleButton, ToggleButtonGroup, Tooltip, Typography } from "@mui/material";
import { useEffect, useRef, useState, type ReactNode } from "react";
import iconCutoutTight from "../../assets/icon-cutout-tight.png";
import { useBlockContextMenu } from "../../foundation/pageHooks";
import { currentPlatform } from "../../foundation/platform";
import { SeamlessTitleBar } from "../../foundation/titleBar/SeamlessTitleBar";
import { Markdown } from "./Markdown";
import { credits, eulaText, pdfJsNotice, privacyPolicy, PRODUCT_NAME } from "./texts";

export type Section = "About" | "EULA" | "Privacy" | "JS" | "Native";

export const sections: Array<{ value: Section; label: string; ariaLabel?: string; icon: ReactNode }> = [
  { value: "About", label: "Acknowledgements", icon: <FavoriteIcon fontSize="small" /> },
  { value: "EULA", label: "EULA", icon: <DescriptionIcon fontSize="small" /> },
  { value: "Privacy", label: "Privacy", ariaLabel: "Privacy Policy", icon: <PrivacyTipIcon fontSize="small" /> },
  { value: "JS", label: "JavaScript Libraries", icon: <CodeIcon fontSize="small" /> },
  { value: "Native", label: "Native Libraries", icon: <MemoryIcon fontSize="small" /> },
];

export const NATIVE_LICENSES_PAGE = "/native-licenses.html";
export const JS_LICENSES_FILE = "/js-licenses.txt";

const monospaceBox = {
  fontFamily: "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, monospace",
  fontSize: "0.825rem", lineHeight: 1.6, whiteSpace: "pre-wrap", overflowY: "auto", flexGrow: 1, minHeight: 0,
  userSelect: "text", p: 2, borderRadius: 1, bgcolor: "action.hover", m: 0,
} as const;

function CopyButton({ text, what }: { text: string; what: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => { if (timer.current) clearTimeout(timer.current); }, []);
  const copy = () => {
    navigator.clipboard?.writeText(text).then(() => {
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), 2000);
    }, () => undefined);
  };
  return (
    <Tooltip title={copied ? "Copied!" : `Copy ${what} to clipboard`}>
      <Button size="small" onClick={copy} startIcon={copied ? <CheckIcon color="success" /> : <ContentCopyIcon />}>
        {copied ? "Copied" : "Copy"}
      </Button>
    </Tooltip>
  );
}

function Placeholders({ firstLineWidth }: { firstLineWidth: string }) {
  return (
    <Box data-testid="placeholders">
      <Skeleton variant="text" width={firstLineWidth} height={24} />
      <Skeleton variant="rounded" height={120} sx={{ my: 1 }} />
      <Skeleton variant="rounded" height={160} />
    </Box>
  );
}

function useJsLicenses(): { loading: boolean; text: string } {
  const [state, setState] = useState({ loading: true, text: "" });
  useEffect(() => {
    let active = true;
    fetch(JS_LICENSES_FILE)
      .then((response) => (response.ok ? response.text() : Promise.reject(new Error(String(response.status)))))
      .then((text) => active && setState({ loading: false, text }), () => active && setState({ loading: false, text: "" }))
    return () => { active = false; };
  }, []);
  return state;
}

function SectionCard({ title, action, children, fill }: { title?: string; action?: ReactNode; children: ReactNode; fill?: boolean }) {
  return (
    <Card variant="outlined" sx={{ display: "flex", flexDirection: "column", ...(fill ? { flexGrow: 1, minHeight: 0 } : {}) }}>
      <CardContent sx={{ display: "flex", flexDirection: "column", flexGrow: 1, minHeight: 0, gap: 1 }}>
        {(title || action) && (
          <Box sx={{ display: "flex", alignItems: "center", justifyContent: "space-between" }}>
            {title && <Typography variant="h6">{title}</Typography>}
            {action}
          </Box>
        )}
        {children}
      </CardContent>
    </Card>
  );
}

export function AcknowledgementsPage() {
  useBlockContextMenu();
  const [section, setSection] = useState<Section>("About");
  const licenses = useJsLicenses();
  const jsText = licenses.text ? `${licenses.text}\n${pdfJsNotice}` : pdfJsNotice;
  const platform = currentPlatform();
  const panel = (value: Section, content: ReactNode) => (
    <Box
      key={value}
      data-testid={`section-${value}`}
      sx={{
        display: section === value ? "flex" : "none", flexDirection: "column", flexGrow: 1, minHeight: 0, gap: 2,
        "@keyframes sectionIn": { from: { opacity: 0, transform: "translateY(4px)" }, to: { opacity: 1, transform: "none" } },
        animation: "sectionIn 180ms ease",
      }}
    >
      {content}
    </Box>
  );
  return (
    <Box sx={{ height: "100vh", display: "flex", flexDirection: "column", bgcolor: "background.default", color: "text.primary" }}>
      {!platform.isMobile && <SeamlessTitleBar title="Acknowledgements and Legal" forceShow={platform.isWindows} />}
      <Box sx={{ display: "flex", justifyContent: "center", p: 1, overflowX: "auto" }}>
        <ToggleButtonGroup exclusive value={section} onChange={(_e, v: Section | null) => v && setSection(v)} size="small"
          sx={{ borderRadius: 3, bgcolor: "action.hover", "& .MuiToggleButton-root": { border: 0, transition: "color 120ms, background-color 120ms" },
            "& .Mui-selected": { bgcolor: "background.paper", boxShadow: 1 } }}>
          {sections.map((s) => (
            <ToggleButton key={s.value} value={s.value} aria-label={s.ariaLabel ?? s.label} sx={{ textTransform: "none", gap: 0.5 }}>
              {s.icon}
              {s.label}
            </ToggleButton>
          ))}
        </ToggleButtonGroup>
      </Box>
      <Box sx={{ flexGrow: 1, minHeight: 0, display: "flex", flexDirection: "column", p: 2 }}>
        {panel("About",
          <Box sx={{ maxWidth: 800, width: "100%", mx: "auto", display: "flex", flexDirection: "column", gap: 2, overflowY: "auto" }}>
            <SectionCard>
              <Box sx={{ display: "flex", alignItems: "center", gap: 2 }}>
                <img src={iconCutoutTight} alt={`${PRODUCT_NAME} Logo`} style={{ height: 84, filter: "drop-shadow(0 2px 4px rgba(0,0,0,0.3))" }} />
                <Typography variant="h4">{PRODUCT_NAME}</Typography>
              </Box>
            </SectionCard>
            {credits.map((text, i) => (
              <SectionCard key={i}><Typography>{text}</Typography></SectionCard>
            ))}
          </Box>)}
        {panel("EULA",
          <SectionCard title={`${PRODUCT_NAME} End User License Agreement (EULA)`} action={<CopyButton text={eulaText} what="agreement" />} fill>
            <Box component="pre" sx={monospaceBox}>{eulaText}</Box>
          </SectionCard>)}
        {panel("Privacy", <SectionCard><Markdown source={privacyPolicy} /></SectionCard>)}
        {panel("JS",
          <SectionCard title="Third Party Licenses" action={!licenses.loading && <CopyButton text={licenses.text ? `${licenses.text}\n${pdfJsNotice}` : pdfJsNotice} what="licenses" />} fill>
            <Typography variant="body2">This page lists the licenses of the JavaScript projects used in Wrenfold.</Typography>
            {licenses.loading ? <Placeholders firstLineWidth="50%" /> : <Box component="pre" sx={monospaceBox} data-testid="js-licenses">{jsText}</Box>}
          </SectionCard>)}
        {panel("Native",
          <SectionCard fill>
            <Box component="iframe" title="Native library licenses" src={NATIVE_LICENSES_PAGE} sx={{ border: 0, flexGrow: 1, width: "100%" }} />
          </SectionCard>)}
      </Box>
    </Box>
  );
}
