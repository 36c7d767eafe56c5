// Bundles the interface into the two asset files that the start page names. The page's view
// types are written by the build into GENERATED_FOLDER; src/ imports them as "./view".
import * as esbuild from "esbuild";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = dirname(fileURLToPath(import.meta.url));
if (!process.argv[3]) throw new Error("usage: node build.mjs OUTPUT_FOLDER GENERATED_FOLDER");
const out = process.argv[2];
const generated = process.argv[3];

// The import of the view types ("./view", "../view") from src/ goes to the generated file.
const viewTypes = {
  name: "view-types",
  setup(build) {
    build.onResolve({ filter: /^(\.\.?\/)+view$/ }, () => ({ path: join(generated, "view.ts") }));
  },
};
mkdirSync(join(out, "assets"), { recursive: true });

const common = { bundle: true, minify: true, legalComments: "none", logLevel: "warning" };
await esbuild.build({
  ...common,
  entryPoints: [join(root, "src/main.tsx")],
  plugins: [viewTypes],
  outfile: join(out, "assets/index-DxxQKsFD.js"),
  format: "esm",
  target: ["es2020"],
  jsx: "automatic",
  jsxImportSource: "preact",
});
await esbuild.build({
  ...common,
  entryPoints: [join(root, "src/style.css")],
  outfile: join(out, "assets/index-HiwiHXNX.css"),
});
