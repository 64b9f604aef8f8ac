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

export const lightTheme: Theme = createTheme({
  palette: {
    mode: "light",
    primary: { main: "#829FFF", light: "#7584dc" },
    secondary: { main: "#3f51b5" },
    background: { default: "#E8E8EB", paper: "#F0F3F5" },
    additionalLayers: { layer1: "#D1DCFF" },
    virtualCuePageBackground: "#D9D9D9",
    text: { primary: "#373044", secondary: "#333333" },
    divider: "#B0B5B5",
  },
  components,
});

export const darkTheme: Theme = createTheme({
  palette: {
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
  components,
});

// Cues, arrows and labels on the script pages keep this theme whatever the application's.
export const cueOverlayTheme: Theme = createTheme({
  palette: {
    mode: "light",
    primary: { main: "#6B8EFF", light: "#7584dc" },
    secondary: { main: "#3f51b5" },
    background: { default: "#F0F0F3", paper: "#F7FAFF" },
    additionalLayers: { layer1: "#B0C2FF" },
    virtualCuePageBackground: "#D9D9D9",
    text: { primary: "#000000", secondary: "#000000" },
    divider: "#D4D4D4",
  },
  components,
});
