// The longest form of a path that fits a width: whole; else the name with as many leading
// folders as fit around "..."; else "..." and the name; else the name shortened in its middle.

export type FitTest = (text: string) => boolean;

const ELLIPSIS = "...";

export function shortenFileName(name: string, fits: FitTest): string {
  if (fits(name)) return name;
  const dot = name.lastIndexOf(".");
  const hasExtension = dot > 0 && dot < name.length - 1;
  const extension = hasExtension ? name.slice(dot) : "";
  const base = hasExtension ? name.slice(0, dot) : name;
  const candidate = (kept: number) => {
    const head = Math.ceil(kept / 2), tail = Math.floor(kept / 2);
    return base.slice(0, head) + ELLIPSIS + (tail > 0 ? base.slice(base.length - tail) : "") + extension;
  };
  let best: string | null = null;
  let low = 1, high = base.length - 1;
  while (low <= high) {
    const middle = Math.floor((low + high) / 2);
    const text = candidate(middle);
    if (fits(text)) {
      best = text;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (best !== null) return best;
  if (extension && fits(ELLIPSIS + extension)) return ELLIPSIS + extension;
  if (fits(ELLIPSIS)) return ELLIPSIS;
  return name;
}

export function middleTruncatePath(path: string, fits: FitTest): string {
  if (fits(path)) return path;
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (at < 0) return shortenFileName(path, fits);
  const separator = path[at];
  const name = path.slice(at + 1);
  const directory = path.slice(0, at);
  const minimal = ELLIPSIS + separator + name;
  if (!fits(minimal)) return shortenFileName(name, fits);
  const parts = directory.split(/[/\\]/);
  const absolute = directory.startsWith("/");
  const prefixes: string[] = [];
  if (absolute) {
    for (let i = 2; i <= parts.length; i++) prefixes.push("/" + parts.slice(1, i).join(separator));
  } else {
    for (let i = 1; i <= parts.length; i++) prefixes.push(parts.slice(0, i).join(separator));
  }
  for (let i = prefixes.length - 1; i >= 0; i--) {
    const text = prefixes[i] + separator + ELLIPSIS + separator + name;
    if (fits(text)) return text;
  }
  if (/^[A-Za-z]:[/\\]/.test(path)) {
    const text = path.slice(0, 2) + separator + ELLIPSIS + separator + name;
    if (fits(text)) return text;
  } else if (absolute) {
    const text = ("/" + separator + ELLIPSIS + separator + name).replace(/\/+/g, "/");
    if (fits(text)) return text;
  }
  return minimal;
}

// The last component after "/" or "\", or the whole path when that is empty.
export function fileNameOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const name = path.slice(at + 1);
  return name === "" ? path : name;
}
