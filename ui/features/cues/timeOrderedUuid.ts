/**
 * Time-ordered (version 7) UUIDs: the Unix time in milliseconds fills the first 48 bits, then the
 * version and variant bits; the other 74 bits are one counter shared by the whole page, seeded at
 * random each new millisecond (its top bit clear, so it has room to count) and incremented within
 * one, so that identifiers made in the same millisecond, or while the clock steps back, still
 * increase.
 */
const counterBits = 74n;
const counterLimit = 1n << counterBits;

let lastMs = 0;
let counter = 0n;

function randomBits(bits: bigint): bigint {
  const bytes = crypto.getRandomValues(new Uint8Array(Number((bits + 7n) / 8n)));
  let value = 0n;
  for (const byte of bytes) value = (value << 8n) | BigInt(byte);
  return value & ((1n << bits) - 1n);
}

function hex(value: bigint, digits: number): string {
  return value.toString(16).padStart(digits, "0");
}

/** A new version-7 UUID in lower-case hyphenated text, greater than every one made before it here. */
export function timeOrderedUuid(now: number = Date.now()): string {
  const ms = Math.floor(now);
  if (ms > lastMs) {
    lastMs = ms;
    counter = randomBits(counterBits - 1n);
  } else if (++counter >= counterLimit) {
    lastMs += 1;
    counter = randomBits(counterBits - 1n);
  }
  const time = BigInt(lastMs) & ((1n << 48n) - 1n);
  const randA = counter >> 62n; // 12 bits after the version
  const randB = counter & ((1n << 62n) - 1n); // 62 bits after the variant
  const high = (time << 16n) | (7n << 12n) | randA;
  const low = (2n << 62n) | randB;
  const text = hex(high, 16) + hex(low, 16);
  return `${text.slice(0, 8)}-${text.slice(8, 12)}-${text.slice(12, 16)}-${text.slice(16, 20)}-${text.slice(20)}`;
}
