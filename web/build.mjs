// Bundles the interface into the two asset files that the start page names.
import * as esbuild from "esbuild";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = dirname(fileURLToPath(import.meta.url));
if (!process.argv[2]) throw new Error("usage: node build.mjs OUTPUT_FOLDER");
const out = process.argv[2];
mkdirSync(join(out, "assets"), { recursive: true });

const common = { bundle: true, minify: true, legalComments: "none", logLevel: "warning" };
await esbuild.build({
  ...common,
  entryPoints: [join(root, "src/main.tsx")],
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
