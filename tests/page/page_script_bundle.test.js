"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");
const { pageBundles, pageDir } = require("./page_script.js");

const embedder = path.join(pageDir, "embed_page_script.cmake");
const hasCmake = !childProcess.spawnSync("cmake", ["--version"]).error;

// A window and a document that record every member read or written on them.
function recordingGlobals() {
  const touched = [];
  const recording = (owner) => new Proxy({}, {
    get(_target, property) {
      touched.push(`${owner}.${String(property)}`);
      return undefined;
    },
    set(_target, property) {
      touched.push(`${owner}.${String(property)} =`);
      return true;
    },
    has: () => true,
  });
  return { touched, context: vm.createContext({ window: recording("window"), document: recording("document") }) };
}

test("every module imported on its own installs nothing: it touches neither the window nor the document", () => {
  const { alone } = pageBundles();
  const names = fs.readdirSync(pageDir).filter((name) => name.endsWith(".js") && name !== "page_script.js");
  assert.deepEqual(Object.keys(alone).sort(), [...names, "build_settings.js"].sort());
  for (const [name, text] of Object.entries(alone)) {
    const { touched, context } = recordingGlobals();
    assert.doesNotThrow(() => vm.runInContext(text, context, { filename: name }), name);
    assert.deepEqual(touched, [], name);
  }
});

test("the embedded text is exactly the bundle, and one function run at once", { skip: !hasCmake && "cmake is not installed" }, (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-page-"));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const bundle = pageBundles().page;
  const script = path.join(dir, "page_script.js");
  const output = path.join(dir, "native_compatibility_script.cpp");
  fs.writeFileSync(script, bundle);
  const run = childProcess.spawnSync("cmake", [`-DOUTPUT=${output}`, `-DSCRIPT=${script}`, "-P", embedder], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);

  const source = fs.readFileSync(output, "utf8");
  assert.match(source, /#include "bridge\/page_script\.hpp"/);
  assert.match(source, /namespace lumox \{/);
  const literal = source.match(/const std::string_view nativeCompatibilityScript = R"lumoxpage\(([\s\S]*)\)lumoxpage";/);
  assert.ok(literal, "the constant holds one raw string");
  assert.equal(literal[1], bundle);
  assert.match(bundle, /^"use strict";\n\(function\(\) \{\n[\s\S]*\n\}\)\(\);\n$/);
  assert.doesNotMatch(bundle, /\b(import|export)\b[\s{*]|\brequire\(/);
});
