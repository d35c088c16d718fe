// Bundles the page script's entry (page_script.js) and the modules it imports
// into the one script the bridge embeds: a function that runs at once, with no
// module loader left at run time. build_settings.js is the file the build
// generated from build_settings.js.in; the modules import it as a sibling.
//
//   node page/bundle_page_script.mjs <generated build_settings.js> <output file>
//
// bundlePageScript is also what the page tests build their pages with.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { rolldown } from "rolldown";

export const pageDir = path.dirname(fileURLToPath(import.meta.url));
export const pageEntry = path.join(pageDir, "page_script.js");

// Resolves the modules' "./build_settings.js" to the generated file.
function buildSettingsPlugin(buildSettingsFile) {
  const stands = path.join(pageDir, "build_settings.js");
  return {
    name: "lumox-build-settings",
    resolveId(source, importer) {
      if (importer && path.resolve(path.dirname(importer), source) === stands) return buildSettingsFile;
      return null;
    },
  };
}

// The bundle's text. input: the entry (the page script's own by default);
// plugins: more plugins ahead of the build settings' one (the tests add
// entries of their own).
export async function bundlePageScript({ buildSettingsFile, input = pageEntry, plugins = [] }) {
  if (!fs.existsSync(buildSettingsFile)) throw new Error(`${buildSettingsFile} is missing: configure the build first`);
  const bundle = await rolldown({
    input,
    platform: "browser",
    // Module names in the bundle are relative to the checkout, wherever the build runs.
    cwd: path.dirname(pageDir),
    plugins: [...plugins, buildSettingsPlugin(buildSettingsFile)],
    onwarn(warning) {
      throw new Error("page script bundle: " + warning.message);
    },
  });
  try {
    const { output } = await bundle.generate({ format: "iife", strict: true, comments: false, sourcemap: false });
    return output[0].code;
  } finally {
    await bundle.close();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [buildSettingsFile, outputFile] = process.argv.slice(2);
  if (!buildSettingsFile || !outputFile) {
    console.error("usage: node bundle_page_script.mjs <generated build_settings.js> <output file>");
    process.exit(2);
  }
  const code = await bundlePageScript({ buildSettingsFile: path.resolve(buildSettingsFile) });
  fs.mkdirSync(path.dirname(outputFile), { recursive: true });
  fs.writeFileSync(outputFile, code);
}
