"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");
const { readParts, joinPageScript } = require("./page_script.js");

const joiner = path.join(__dirname, "..", "..", "page", "join_page_script.cmake");
const hasCmake = !childProcess.spawnSync("cmake", ["--version"]).error;

test("every part loads on its own as a script", () => {
  for (const { name, text } of readParts()) {
    assert.doesNotThrow(() => new vm.Script(text, { filename: name }), name);
  }
});

test("the joined text is exactly the one CMake's joiner writes", { skip: !hasCmake && "cmake is not installed" }, (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-page-"));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const output = path.join(dir, "native_compatibility_script.cpp");
  const parts = readParts();
  const run = childProcess.spawnSync("cmake", [
    `-DOUTPUT=${output}`,
    `-DPARTS=${parts.map(({ file }) => file).join(";")}`,
    "-P", joiner,
  ], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);

  const source = fs.readFileSync(output, "utf8");
  assert.match(source, /#include "bridge\/page_script\.hpp"/);
  assert.match(source, /namespace lumox \{/);
  const literal = source.match(/const std::string_view nativeCompatibilityScript = R"lumoxpage\(([\s\S]*)\)lumoxpage";/);
  assert.ok(literal, "the constant holds one raw string");
  assert.equal(literal[1], joinPageScript(parts));
});
