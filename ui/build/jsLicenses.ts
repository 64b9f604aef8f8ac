// Writes the licences of every npm package whose code ends up in the built pages: once under
// /assets/ with a content-hashed name and once as /js-licenses.txt, which the acknowledgements
// window shows, with the notices of the other files the pages pack.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";

function packageRoot(moduleId: string): string | null {
  const path = moduleId.replace(/^\0/, "").split("?")[0];
  const marker = "/node_modules/";
  const at = path.lastIndexOf(marker);
  if (at < 0) return null;
  const rest = path.slice(at + marker.length).split("/");
  const depth = rest[0].startsWith("@") ? 2 : 1;
  return path.slice(0, at + marker.length) + rest.slice(0, depth).join("/");
}

function licenceText(root: string): string {
  const file = readdirSync(root).find((name) => /^(licen[cs]e|copying)(\..*)?$/i.test(name));
  return file ? readFileSync(join(root, file), "utf8").trim() : "";
}

export function licenceNotice(roots: Iterable<string>): string {
  const entries = [...roots]
    .filter((root) => existsSync(join(root, "package.json")))
    .map((root) => {
      const info = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
      return { name: String(info.name), version: String(info.version), licence: String(info.license ?? "see below"), text: licenceText(root) };
    })
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return entries.map((e) => `${e.name} ${e.version} (${e.licence})\n\n${e.text}\n`).join("\n--------\n\n");
}

// `more`: notices of what the pages pack from elsewhere (the export's fonts).
export function jsLicenses(more: () => string = () => ""): Plugin {
  return {
    name: "wrenfold-js-licenses",
    apply: "build",
    generateBundle(_options, bundle) {
      const roots = new Set<string>();
      for (const output of Object.values(bundle)) {
        if (output.type !== "chunk") continue;
        for (const id of Object.keys(output.modules)) {
          const root = packageRoot(id);
          if (root) roots.add(root);
        }
      }
      const source = [licenceNotice(roots), more()].filter((text) => text).join("\n--------\n\n");
      this.emitFile({ type: "asset", name: "js-licenses.txt", source });
      this.emitFile({ type: "asset", fileName: "js-licenses.txt", source });
    },
  };
}
