// The "Starting At" field of a timer: seconds, MM:SS or HH:MM:SS to milliseconds and back.

const MAX_MILLISECONDS = 4294967295;

/** Milliseconds for the text, or null when it is not a valid starting time. */
export function parseStartingTime(text: string): number | null {
  const groups = text.trim().split(":");
  if (groups.length > 3 || groups.some((group) => !/^[0-9]+$/.test(group))) return null;
  const [seconds, minutes = 0, hours = 0] = groups.map(Number).reverse();
  if (groups.length >= 2 && seconds > 59) return null;
  if (groups.length === 3 && minutes > 59) return null;
  const value = ((hours * 60 + minutes) * 60 + seconds) * 1000;
  return Number.isSafeInteger(value) && value <= MAX_MILLISECONDS ? value : null;
}

const two = (value: number) => String(value).padStart(2, "0");

/** The field's shown text: hours, minutes and seconds, two digits each. */
export function formatStartingTime(milliseconds: number): string {
  const total = Math.floor(Math.max(0, Number.isFinite(milliseconds) ? milliseconds : 0) / 1000);
  return [Math.floor(total / 3600), Math.floor(total / 60) % 60, total % 60].map(two).join(":");
}
