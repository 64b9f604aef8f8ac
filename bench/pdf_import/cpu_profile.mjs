// A DevTools CPU profile of a page (and of the frames that share its thread, such as the PDF
// viewer's) while a benchmark's timed part runs, kept as a .cpuprofile for DevTools and summed
// up as the functions and the scripts that took the most time themselves.
import { writeFileSync } from "node:fs";

export async function startCpuProfile(page) {
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 200 });
  await session.send("Profiler.start");
  return {
    // Writes the profile to `file` and answers the summary lines.
    async stop(file, top = 25) {
      const { profile } = await session.send("Profiler.stop");
      await session.detach();
      writeFileSync(file, JSON.stringify(profile));
      return summarise(profile, top);
    },
  };
}

function summarise(profile, top) {
  const byNode = new Map(profile.nodes.map((n) => [n.id, n]));
  const selfMs = new Map();
  // Each sample stands for the time until the next one.
  profile.samples.forEach((id, i) => selfMs.set(id, (selfMs.get(id) ?? 0) + (profile.timeDeltas[i + 1] ?? 0) / 1000));
  const byFunction = new Map();
  const byScript = new Map();
  for (const [id, ms] of selfMs) {
    const { functionName, url, lineNumber } = byNode.get(id).callFrame;
    const script = url ? url.replace(/^https?:\/\/[^/]+/, "").replace(/\?.*$/, "") : "(native)";
    const name = `${functionName || "(anonymous)"} ${script}:${lineNumber + 1}`;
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
