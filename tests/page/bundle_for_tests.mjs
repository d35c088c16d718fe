// Prints, as one JSON object, the page bundles the page tests run, each built
// by page/bundle_page_script.mjs from the modules in page/:
// - page: the page script exactly as the build embeds it;
// - pageWithModules: the same, with an entry of its own that, in the run that
//   installs the page script, hands every module's exports to the tests as
//   window.__lumoxPageModules (by file name: "api_base.js", ...);
// - runtime: only the bridge runtime and the error forwarding, which need no
//   DOM, installed behind the same install guard, their modules handed over
//   the same way;
// - alone: each module bundled on its own ({ "api_base.js": text, ... }), as
//   it runs when imported with nothing installing it.
//
//   node tests/page/bundle_for_tests.mjs <generated build_settings.js>
import fs from "node:fs";
import path from "node:path";
import { bundlePageScript, pageDir, pageEntry } from "../../page/bundle_page_script.mjs";

const buildSettingsFile = path.resolve(process.argv[2]);
const moduleNames = [...fs.readdirSync(pageDir).filter((name) => name.endsWith(".js") && name !== path.basename(pageEntry)),
  "build_settings.js"].sort();
const modulePath = (name) => JSON.stringify(path.join(pageDir, name));

// A bundle of the entry given as text.
function bundleOf(code) {
  const id = "\0lumox-test-entry.js";
  const plugin = {
    name: "lumox-test-entry",
    resolveId: (source) => (source === id ? id : null),
    load: (loaded) => (loaded === id ? code : null),
  };
  return bundlePageScript({ buildSettingsFile, input: id, plugins: [plugin] });
}

const namespaces = (names) => ({
  imports: names.map((name, index) => `import * as module${index} from ${modulePath(name)};`).join("\n"),
  object: "{ " + names.map((name, index) => `${JSON.stringify(name)}: module${index}`).join(", ") + " }",
});

const all = namespaces(moduleNames);
const pageWithModules = `import ${JSON.stringify(pageEntry)};
import { claimedByThisRun } from ${modulePath("install_guard.js")};
${all.imports}
if (claimedByThisRun()) window.__lumoxPageModules = ${all.object};
`;

const runtimeNames = ["bridge_runtime.js", "error_forwarding.js"];
const runtime = namespaces(runtimeNames);
const runtimeEntry = `import { claimPageWindow } from ${modulePath("install_guard.js")};
${runtime.imports}
if (claimPageWindow()) {
  module0.installNativeBridgeAnswers();
  module1.installErrorForwarding();
  window.__lumoxPageModules = ${runtime.object};
}
`;

const alone = {};
for (const name of moduleNames) alone[name] = await bundleOf(`import ${modulePath(name)};\n`);

process.stdout.write(JSON.stringify({
  page: await bundlePageScript({ buildSettingsFile }),
  pageWithModules: await bundleOf(pageWithModules),
  runtime: await bundleOf(runtimeEntry),
  alone,
}));
