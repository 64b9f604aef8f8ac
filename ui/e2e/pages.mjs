// The built pages in headless Chromium, served from the packed asset table by the test
// bridge over loopback: a secure context (crypto.randomUUID), the pages render under their
// Content-Security-Policy without violations, outside the shell on the canned answers.
//
//   node e2e/pages.mjs ASSET_SERVER SCREENSHOT_FOLDER
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const [server, shots] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures.push(what);
};

const bridge = spawn(server, ["90"], { stdio: ["pipe", "pipe", "inherit"] });
const [portLine] = await once(createInterface({ input: bridge.stdout }), "line");
const base = `http://127.0.0.1:${Number(portLine)}`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"], timeout: 30000 });

async function open(path) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 620 } });
  const problems = [];
  // Missing files are told by their address below; the browser's own favicon probe is not ours.
  page.on("console", (m) => m.type() === "error" && !m.text().startsWith("Failed to load resource") && problems.push(m.text()));
  page.on("response", (r) => r.status() >= 400 && !r.url().endsWith("/favicon.ico") && problems.push(`${r.status()} ${r.url()}`));
  page.on("pageerror", (e) => problems.push(String(e)));
  const response = await page.goto(base + path, { timeout: 20000 });
  return { page, problems, response };
}

try {
  {
    const { page, problems, response } = await open("/welcome.html");
    const policy = response.headers()["content-security-policy"] ?? "";
    check(policy.includes("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), "the page comes with its script policy");
    await page.getByText("No Recent Files").waitFor({ timeout: 15000 });
    check(await page.evaluate(() => typeof crypto.randomUUID === "function" && window.isSecureContext), "crypto.randomUUID is defined in a secure context");
    check(await page.getByText("Open File").isVisible(), "the welcome page shows Open File");
    check(await page.evaluate(() => document.querySelector("img")?.naturalWidth === 1024), "the logo loads from the table");
    const blocked = await page.evaluate(() => {
      const s = document.createElement("script");
      s.textContent = "window.__inline = true";
      document.head.appendChild(s);
      return window.__inline !== true;
    });
    check(blocked, "an injected inline script does not run");
    problems.splice(0, problems.length, ...problems.filter((p) => !p.includes("Content Security Policy") || !p.includes("inline")));
    check(problems.length === 0, `no errors on the welcome page (${problems.join(" | ")})`);
    await page.screenshot({ path: `${shots}/welcome_chromium.png` });
  }
  {
    const { page, problems } = await open("/acknowledgements");
    await page.getByText("Wrenfold", { exact: true }).first().waitFor({ timeout: 15000 });
    await page.getByRole("button", { name: "JavaScript Libraries" }).click();
    await page.getByText("react-dom", { exact: false }).first().waitFor({ timeout: 15000 });
    check((await page.locator("[data-testid=js-licenses]").innerText()).includes("pdf.js (Apache License 2.0)"), "the web libraries' licences end with the PDF viewer's notice");
    await page.getByRole("button", { name: "Native Libraries" }).click();
    const frame = page.frameLocator("iframe[title='Native library licenses']");
    await frame.getByText("Libraries of the native core").waitFor({ timeout: 15000 });
    check(true, "the native libraries' page shows in its frame");
    check(problems.length === 0, `no errors on the acknowledgements page (${problems.join(" | ")})`);
    await page.screenshot({ path: `${shots}/acknowledgements_chromium.png` });
  }
  {
    const notes = "Faster cue lists\n<b>not bold</b>";
    const { page, problems } = await open(`/update.html?changelog=${encodeURIComponent(notes)}`);
    await page.getByText("What's New:").waitFor({ timeout: 15000 });
    check((await page.locator("[data-testid=release-notes]").innerText()) === notes, "the release notes show as written text");
    check((await page.locator("[data-testid=download-size]").innerText()) === "0 MB / 0 MB", "no progress before the download reports");
    check(problems.length === 0, `no errors on the update page (${problems.join(" | ")})`);
  }
  {
    const response = await (await browser.newPage()).goto(base + "/");
    check(response.status() === 404, "there is no index page");
  }
} catch (error) {
  check(false, `browser run: ${error}`);
} finally {
  await browser.close();
  bridge.stdin.end();
}
console.log(`${failures.length === 0 ? "all checks passed" : `${failures.length} checks failed`}`);
process.exit(failures.length === 0 ? 0 : 1);
