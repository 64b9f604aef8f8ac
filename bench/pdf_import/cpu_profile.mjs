// A DevTools CPU profile of a page (and of the frames that share its thread, such as the PDF
// viewer's) while a benchmark's timed part runs, kept as a .cpuprofile for DevTools and summed
// up as the functions and the scripts that took the most time themselves.
import { writeFileSync } from "node:fs";

export async function startCpuProfile(page) {
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 200 });
  // The profile's clock against the page's, taken around the start (the page answers late when
  // it is busy): samples are then placed between user timing marks.
  const before = await page.evaluate(() => performance.now());
  await session.send("Profiler.start");
  const after = await page.evaluate(() => performance.now());
  const pageStart = (before + after) / 2;
  return {
    // Writes the profile to `file` and answers the summary lines; with `marks` (names and page
    // times of user timing marks) also the busiest functions between each mark and the next.
    async stop(file, { top = 25, marks = [] } = {}) {
      const { profile } = await session.send("Profiler.stop");
      await session.detach();
      writeFileSync(file, JSON.stringify(profile));
      return [...summarise(profile, top), ...byPhase(profile, marks, pageStart)];
    },
  };
}

const scriptOf = (url) => (url ? url.replace(/^https?:\/\/[^/]+/, "").replace(/\?.*$/, "") : "(native)");
const frameName = ({ functionName, url, lineNumber }) => `${functionName || "(anonymous)"} ${scriptOf(url)}:${lineNumber + 1}`;

function byPhase(profile, marks, pageStart) {
  if (marks.length === 0) return [];
  const byNode = new Map(profile.nodes.map((n) => [n.id, n]));
  const phases = marks.map(({ name }, i) => ({ name: `${name} -> ${marks[i + 1]?.name ?? "end"}`, ms: new Map(), total: 0 }));
  let at = pageStart;
  profile.samples.forEach((id, i) => {
    at += profile.timeDeltas[i] / 1000;
    const phase = phases[marks.findLastIndex((m) => m.at <= at)];
    if (!phase) return;
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const name = frameName(byNode.get(id).callFrame);
    phase.ms.set(name, (phase.ms.get(name) ?? 0) + ms);
    phase.total += ms;
  });
  const lines = ["  by phase (self time):"];
  for (const phase of phases) {
    lines.push(`    ${phase.name}: ${phase.total.toFixed(0)} ms`);
    for (const [name, ms] of [...phase.ms].sort((a, b) => b[1] - a[1]).slice(0, 8)) lines.push(`      ${ms.toFixed(0).padStart(6)} ms  ${name}`);
  }
  return lines;
}

function summarise(profile, top) {
  const byNode = new Map(profile.nodes.map((n) => [n.id, n]));
  const selfMs = new Map();
  // Each sample stands for the time until the next one.
  profile.samples.forEach((id, i) => selfMs.set(id, (selfMs.get(id) ?? 0) + (profile.timeDeltas[i + 1] ?? 0) / 1000));
  const byFunction = new Map();
  const byScript = new Map();
  for (const [id, ms] of selfMs) {
    const script = scriptOf(byNode.get(id).callFrame.url);
    const name = frameName(byNode.get(id).callFrame);
    byFunction.set(name, (byFunction.get(name) ?? 0) + ms);
    byScript.set(script, (byScript.get(script) ?? 0) + ms);
  }
  const total = [...selfMs.values()].reduce((a, b) => a + b, 0);
  const idle = [...selfMs].filter(([id]) => byNode.get(id).callFrame.functionName === "(idle)").reduce((a, [, ms]) => a + ms, 0);
  const lines = [`  profile: ${(total / 1000).toFixed(2)} s sampled, ${(idle / 1000).toFixed(2)} s of it idle`];
  const list = (title, map) => {
    lines.push(`  ${title}:`);
    for (const [name, ms] of [...map].sort((a, b) => b[1] - a[1]).slice(0, top)) lines.push(`    ${ms.toFixed(0).padStart(6)} ms  ${name}`);
  };
  list("by script (self time)", byScript);
  list("by function (self time)", byFunction);
  return lines;
}
