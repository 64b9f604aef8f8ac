// Renumbering: start + i × increment computed in decimal at the larger scale of the two, so
// that start 1 with increment 0.1 gives 1, 1.1, 1.2 (binary doubles would drift to 1.2000000000000002).

const LEADING_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)/;

interface ScaledDecimal {
  units: bigint;
  scale: number;
}

function leadingDecimal(text: string): ScaledDecimal | null {
  const match = LEADING_NUMBER.exec(text.trim());
  if (!match) return null;
  const [whole, fraction = ""] = match[0].replace(/^\+/, "").split(".");
  const negative = whole.startsWith("-");
  const digits = (whole.replace("-", "") || "0") + fraction;
  const units = BigInt(digits);
  return { units: negative ? -units : units, scale: fraction.length };
}

function rescale(value: ScaledDecimal, scale: number): bigint {
  return value.units * 10n ** BigInt(scale - value.scale);
}

function decimalText(units: bigint, scale: number): string {
  const negative = units < 0n;
  const digits = (negative ? -units : units).toString().padStart(scale + 1, "0");
  const whole = digits.slice(0, digits.length - scale);
  const fraction = digits.slice(digits.length - scale).replace(/0+$/, "");
  const text = fraction ? `${whole}.${fraction}` : whole;
  return negative && text !== "0" ? "-" + text : text;
}

/** The first error of the renumber dialog's fields, or null when they can be applied. */
export function renumberProblem(start: string, increment: string, cueCount: number): string | null {
  if (start.trim() === "" || increment.trim() === "") return "Please enter a valid starting number and increment.";
  if (cueCount === 0) return "No cues to renumber";
  if (!leadingDecimal(start)) return "Invalid starting number";
  if (!leadingDecimal(increment)) return "Invalid increment";
  return null;
}

/** The numbers for `count` cues; null when the fields do not begin with numbers. */
export function renumberedCueNumbers(start: string, increment: string, count: number): string[] | null {
  const first = leadingDecimal(start);
  const step = leadingDecimal(increment);
  if (!first || !step) return null;
  const scale = Math.max(first.scale, step.scale);
  const base = rescale(first, scale);
  const stride = rescale(step, scale);
  return Array.from({ length: count }, (_, i) => decimalText(base + stride * BigInt(i), scale));
}

/** The dialog's title for the selection or for a category's cues. */
export function renumberDialogTitle(count: number, categoryName: string | null): string {
  const cues = count === 1 ? "Cue" : "Cues";
  return categoryName === null ? `Renumber ${count} Selected ${cues}` : `Renumber ${count} ${cues} in '${categoryName}'`;
}
