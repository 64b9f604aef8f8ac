import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Answer } from "../testing/fakeShell";
import { fakeShellPerTest } from "../testing/fakeShellPerTest";
import { appTheme } from "./palettes";
import { chooseAppTheme, pdfContentIsDark, useAppTheme, usePdfContentIsDark, useThemePreference } from "./themeHooks";

const lightTheme = appTheme("light");
const darkTheme = appTheme("dark");

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("theme choice", () => {
  it.each([
    ["dark", false, darkTheme],
    ["dark", true, darkTheme],
    ["light", true, lightTheme],
    ["system", true, darkTheme],
    ["system", false, lightTheme],
  ])("preference %s with a dark system %s", (preference, systemDark, theme) => {
    expect(chooseAppTheme(preference, systemDark)).toBe(theme);
  });

  it.each([
    ["dark", false, true],
    ["light", true, false],
    ["followAppTheme", true, true],
    ["followAppTheme", false, false],
  ])("PDF content %s with a dark application %s is dark: %s", (preference, appDark, dark) => {
    expect(pdfContentIsDark(preference, appDark)).toBe(dark);
  });

  it("keeps the palettes' own keys", () => {
    expect(lightTheme.palette.additionalLayers.layer1).toBe("#D1DCFF");
    expect(darkTheme.palette.additionalLayers.layer1).toBe("#180042");
    expect(darkTheme.palette.primary.main).toBe("#7033FF");
    expect(darkTheme.palette.action.disabledBackground).toBe("#38323D");
    expect(lightTheme.palette.virtualCuePageBackground).toBe("#D9D9D9");
  });
});

function Probe() {
  const preference = useThemePreference();
  const theme = useAppTheme();
  const pdfDark = usePdfContentIsDark();
  return <span data-testid="probe">{`${preference} ${theme.palette.mode} ${pdfDark}`}</span>;
}

describe("theme hooks in the shell", () => {
  const shells = fakeShellPerTest();

  it("follow the stored setting and every ThemeChange", async () => {
    const shell = shells.install({
      answer: (command): Answer =>
        command === "get_theme_value" ? { ok: true, value: "dark" }
          : command === "get_pdf_content_theme_value" ? { ok: true, value: "followAppTheme" }
          : { ok: true, value: null },
    });
    render(<Probe />);
    await flush();
    expect(screen.getByTestId("probe").textContent).toBe("dark dark true");
    act(() => shell.emit("ThemeChange", "light"));
    expect(screen.getByTestId("probe").textContent).toBe("light light false");
    act(() => shell.emit("PdfContentThemeChange", "dark"));
    expect(screen.getByTestId("probe").textContent).toBe("light light true");
  });

  it("an answer that arrives after a ThemeChange wins", async () => {
    const shell = shells.install({ answer: (command) => (command === "get_theme_value" ? "never" : { ok: true, value: null }) });
    render(<Probe />);
    await flush();
    act(() => shell.emit("ThemeChange", "light"));
    expect(screen.getByTestId("probe").textContent.startsWith("light")).toBe(true);
    const pending = shell.invocations.findIndex((i) => i.command === "get_theme_value");
    expect(pending).toBeGreaterThanOrEqual(0);
    act(() => shell.answerLater(pending, { ok: true, value: "dark" }));
    await flush();
    expect(screen.getByTestId("probe").textContent.startsWith("dark")).toBe(true);
  });
});
