// The tally of an end-to-end script: each check printed as it is made, and the exit status from
// the failures when the script ends.
const failures = [];
let passed = 0;

export function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (ok) passed++;
  else failures.push(what);
}

export function finishChecks() {
  console.log(`${passed} passed, ${failures.length} failed`);
  process.exit(failures.length === 0 ? 0 : 1);
}
