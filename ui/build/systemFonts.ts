// The fonts the PDF export packs (among the pages' assets through "@wrenfold/fonts/..."
// imports) come from Debian's font packages, with their licences, which the acknowledgements
// window lists beside the npm packages'.
import { readFileSync } from "node:fs";

export const SYSTEM_FONTS = "/usr/share/fonts/truetype";

const FONT_PACKAGES = ["fonts-dejavu-core", "fonts-droid-fallback", "fonts-nanum"];

export function fontLicenceNotice(): string {
  return FONT_PACKAGES.map((name) => `${name} (Debian package, font files)\n\n${readFileSync(`/usr/share/doc/${name}/copyright`, "utf8").trim()}\n`).join("\n--------\n\n");
}
