// Plain buttons, fields and checkboxes drawn like the MUI ones, for controls that come by the
// hundred (table rows, cue bodies): one style sheet per document instead of a styled component
// per control. Colours come from custom properties that a container sets from its theme
// (`themeVariables`); the fallbacks are the light theme's.
import type { Theme } from "@mui/material/styles";
import type { CSSProperties } from "react";

const SHEET_ID = "wf-plain-controls";

// Each rule also undoes what the pages' global sheet gives every input and button (rounded
// corners, padding, a shadow).
const RULES = `
.wf-icon-button{display:inline-flex;align-items:center;justify-content:center;position:relative;box-sizing:border-box;flex:none;margin:0;padding:5px;border:0;border-radius:50%;background:transparent;color:var(--wf-action,rgba(0,0,0,.54));font:inherit;cursor:pointer;outline:0;box-shadow:none;transition:background-color 150ms}
.wf-icon-button:hover{background:var(--wf-hover,rgba(0,0,0,.04))}
.wf-icon-button:focus-visible{box-shadow:0 0 0 2px var(--wf-primary,#1976d2) inset}
.wf-icon-button:disabled{color:var(--wf-disabled,rgba(0,0,0,.26));cursor:default;background:transparent}
.wf-icon-button.wf-error{color:var(--wf-error,#d32f2f)}
.wf-icon-button.wf-success{color:var(--wf-success,#2e7d32)}
.wf-outlined{display:inline-flex;align-items:center;justify-content:center;box-sizing:border-box;flex:none;margin:0;min-width:36px;height:36px;padding:0 9px;border:1px solid var(--wf-primary-border,rgba(25,118,210,.5));border-radius:4px;background:transparent;color:var(--wf-primary,#1976d2);font:500 .8125rem/1.75 Roboto,Helvetica,Arial,sans-serif;letter-spacing:.02857em;text-transform:uppercase;cursor:pointer;outline:0;box-shadow:none}
.wf-outlined:hover{background:var(--wf-primary-hover,rgba(25,118,210,.04));border-color:var(--wf-primary,#1976d2)}
.wf-outlined.wf-success{height:30px;min-width:64px;border-color:var(--wf-success-border,rgba(46,125,50,.5));color:var(--wf-success,#2e7d32)}
.wf-outlined.wf-success:hover{background:var(--wf-success-hover,rgba(46,125,50,.04));border-color:var(--wf-success,#2e7d32)}
.wf-outlined:focus-visible{box-shadow:0 0 0 2px var(--wf-primary,#1976d2)}
.wf-input{box-sizing:border-box;width:100%;min-width:0;margin:0;padding:4px 0 5px;border:0;border-radius:0;box-shadow:none;outline:0;background:transparent;color:inherit;font:inherit;letter-spacing:inherit}
.wf-input::placeholder{color:currentColor;opacity:.42}
.wf-checkbox{box-sizing:border-box;flex:none;width:18px;height:18px;margin:9px;padding:0;box-shadow:none;accent-color:var(--wf-primary,#1976d2);cursor:pointer}
.wf-select{display:inline-flex;align-items:center;gap:2px;box-sizing:border-box;max-width:100%;margin:0;padding:2px 0;border:0;border-radius:0;box-shadow:none;background:transparent;color:inherit;font:inherit;font-weight:600;cursor:pointer;outline:0}
.wf-select:focus-visible{box-shadow:0 1px 0 0 var(--wf-primary,#1976d2)}
.wf-pill{display:inline-flex;align-items:center;flex:none;box-sizing:border-box;height:40px;padding:0 4px;border:1px solid var(--wf-divider,rgba(0,0,0,.12));border-radius:20px}
.wf-pill:hover{background:var(--wf-hover,rgba(0,0,0,.04))}
.wf-body-check{display:inline-flex;align-items:center;justify-content:center;position:relative;box-sizing:border-box;flex:none;padding:2px;border-radius:50%;color:inherit;cursor:pointer;vertical-align:middle;user-select:none;-webkit-tap-highlight-color:transparent}
.wf-body-check:hover{background:var(--wf-hover,rgba(0,0,0,.04))}
.wf-body-check input{position:absolute;top:0;left:0;width:100%;height:100%;margin:0;padding:0;opacity:0;z-index:1;cursor:inherit;box-shadow:none}
.wf-body-check svg,.wf-drag-handle svg{width:1.25rem;height:1.25rem;user-select:none}
.wf-drag-handle{display:inline-flex;align-items:center;justify-content:center;height:32px;cursor:grab;touch-action:none}
.wf-tip{box-sizing:border-box;max-width:300px;margin:0;padding:4px 8px;border-radius:4px;background:rgba(97,97,97,.92);color:#fff;font:500 .6875rem/1.4 Roboto,Helvetica,Arial,sans-serif;white-space:pre-line;overflow-wrap:break-word;pointer-events:none}
`;

/** Puts the plain controls' style sheet into `doc` once. */
export function ensurePlainStyles(doc: Document | null | undefined): void {
  if (!doc || doc.getElementById(SHEET_ID)) return;
  const sheet = doc.createElement("style");
  sheet.id = SHEET_ID;
  sheet.textContent = RULES;
  doc.head.appendChild(sheet);
}

/** The custom properties of the plain controls for a theme, set on a container. */
export function themeVariables(theme: Theme): CSSProperties {
  const { palette } = theme;
  const fade = (colour: string, alpha: number) => `color-mix(in srgb, ${colour} ${alpha * 100}%, transparent)`;
  return {
    "--wf-action": palette.action.active,
    "--wf-hover": palette.action.hover,
    "--wf-disabled": palette.action.disabled,
    "--wf-divider": palette.divider,
    "--wf-primary": palette.primary.main,
    "--wf-primary-border": fade(palette.primary.main, 0.5),
    "--wf-primary-hover": fade(palette.primary.main, 0.04),
    "--wf-success": palette.success.main,
    "--wf-success-border": fade(palette.success.main, 0.5),
    "--wf-success-hover": fade(palette.success.main, 0.04),
    "--wf-error": palette.error.main,
    "--wf-warning": palette.warning.main,
  } as CSSProperties;
}
