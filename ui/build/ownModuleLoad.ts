// The engine's script glue names its WebAssembly file with `new URL(FILE, import.meta.url)`,
// which makes the bundler copy the file into the pages' assets. The pages hand the glue its
// module themselves (the packed copy, see deflatedAssets), so that address is never fetched:
// the glue gets the plain file name instead and the unpacked copy stays out of the asset table.
// A glue without that expression fails the build, so a new compiler's glue cannot slip by.
import type { Plugin } from "vite";

export function ownModuleLoad(glue: RegExp, file: string): Plugin {
  const expression = `new URL("${file}",import.meta.url).toString()`;
  return {
    name: "wrenfold-own-module-load",
    apply: "build",
    transform(code, id) {
      if (!glue.test(id)) return null;
      if (!code.includes(expression)) this.error(`${id} does not name ${file} as expected: ${expression}`);
      return { code: code.replaceAll(expression, JSON.stringify(file)), map: null };
    },
  };
}
