// Loads pure modules of the front-end (frontend/src, named by their path
// there, such as "api/markdown") in node: each file
// is compiled by TypeScript alone (types dropped, nothing bundled) into a
// temporary folder and imported from there. Only modules whose imports are
// other such modules (or types) can be loaded this way.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const ts = require("typescript");

const sourceDir = path.join(__dirname, "..", "..", "frontend", "src");
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-frontend-modules-"));
process.on("exit", () => fs.rmSync(outDir, { recursive: true, force: true }));

function compile(name) {
  const target = path.join(outDir, name + ".mjs");
  if (fs.existsSync(target)) return target;
  const source = fs.readFileSync(path.join(sourceDir, name + ".ts"), "utf8");
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022, verbatimModuleSyntax: false },
  });
  // The same folders in the output, so relative imports keep their form.
  const rewritten = outputText.replace(/from '(\.\.?\/[\w/.]+)'/g, (_, dependency) => {
    compile(path.posix.join(path.posix.dirname(name), dependency));
    return `from '${dependency}.mjs'`;
  });
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, rewritten);
  return target;
}

function importFrontendModule(name) {
  return import(pathToFileURL(compile(name)).href);
}

module.exports = { importFrontendModule };
