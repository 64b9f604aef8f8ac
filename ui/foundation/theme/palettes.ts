import { createTheme, type Theme } from "@mui/material/styles";

declare module "@mui/material/styles" {
  interface Palette {
    additionalLayers: { layer1: string };
    virtualCuePageBackground: string;
  }
  interface PaletteOptions {
    additionalLayers?: { layer1: string };
    virtualCuePageBackground?: string;
  }
}

// A button inside a button group rises above its neighbours while hovered.
const components = {
  MuiButtonGroup: {
    styleOverrides: { grouped: { "&:hover": { position: "relative" as const, zIndex: 1 } } },
  },
};

// The application's two themes, each made when first used: a page shows one, and making a theme
// takes a few milliseconds of the page's start.
const themeOptions = {
  light: {
    mode: "light",
    primary: { main: "#829FFF", light: "#7584dc" },
    secondary: { main: "#3f51b5" },
    background: { default: "#E8E8EB", paper: "#F0F3F5" },
    additionalLayers: { layer1: "#D1DCFF" },
    virtualCuePageBackground: "#D9D9D9",
    text: { primary: "#373044", secondary: "#333333" },
    divider: "#B0B5B5",
  },
  dark: {
    mode: "dark",
    primary: { main: "#7033FF", light: "#a47dffff" },
    secondary: { main: "#3f51b5" },
    background: { default: "#000000", paper: "#1E1B21" },
    additionalLayers: { layer1: "#180042" },
    virtualCuePageBackground: "#1E1B21",
    text: { primary: "#FFFFFF", secondary: "#aaaaaa" },
    action: { disabledBackground: "#38323D", disabled: "#666666" },
    divider: "#333333",
  },
} as const;
const themes: Partial<Record<keyof typeof themeOptions, Theme>> = {};

export function appTheme(mode: keyof typeof themeOptions): Theme {
  return (themes[mode] ??= createTheme({ palette: themeOptions[mode], components }));
}

// Cues, arrows and labels on the script pages keep these colours whatever the application's theme.
export const cueOverlayColours = {
  paper: "#F7FAFF",
  virtualCuePageBackground: "#D9D9D9",
  divider: "#D4D4D4",
} as const;
