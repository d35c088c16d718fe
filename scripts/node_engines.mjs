// Tells whether a Node.js version satisfies the `engines.node` range of every
// package in the project's package-lock.json.
//
//   node scripts/node_engines.mjs [VERSION]
//
// VERSION defaults to the running node's. Prints the packages that refuse it
// and exits 1 when there are any. Written for old nodes too (Debian 12's is
// 18), since scripts/setup runs it before it knows which node it will use.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function parseVersion(text) {
  const match = /^v?(\d+)(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?$/.exec(text.trim());
  if (!match) return null;
  const part = (value) => (value === undefined || /[xX*]/.test(value) ? null : Number(value));
  return [Number(match[1]), part(match[2]), part(match[3])];
}

function compare(a, b) {
  for (let i = 0; i < 3; i += 1) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The lowest full version of a partial one, and the first version above it
// ("20" spans 20.0.0 up to 21.0.0, "20.19" up to 20.20.0).
function spanOf(partial) {
  const low = partial.map((value) => value ?? 0);
  if (partial[1] === null) return [low, [partial[0] + 1, 0, 0]];
  if (partial[2] === null) return [low, [partial[0], partial[1] + 1, 0]];
  return [low, [partial[0], partial[1], partial[2] + 1]];
}

function satisfiesComparator(version, comparator) {
  const match = /^(\^|~|>=|<=|>|<|=)?\s*(.+)$/.exec(comparator);
  if (!match) return false;
  const [, operator = '', rest] = match;
  if (rest === '*' || rest === 'x') return true;
  const partial = parseVersion(rest);
  if (!partial) return false;
  const [low, high] = spanOf(partial);
  switch (operator) {
    case '>=': return compare(version, low) >= 0;
    case '>': return compare(version, high) >= 0;
    case '<': return compare(version, low) < 0;
    case '<=': return compare(version, high) < 0;
    case '^': {
      // The first non-zero part given may not change.
      const ceiling = low[0] > 0 || partial[1] === null ? [low[0] + 1, 0, 0]
        : low[1] > 0 || partial[2] === null ? [0, low[1] + 1, 0] : [0, 0, low[2] + 1];
      return compare(version, low) >= 0 && compare(version, ceiling) < 0;
    }
    case '~': {
      const ceiling = partial[1] === null ? [low[0] + 1, 0, 0] : [low[0], low[1] + 1, 0];
      return compare(version, low) >= 0 && compare(version, ceiling) < 0;
    }
    default: return compare(version, low) >= 0 && compare(version, high) < 0;
  }
}

// A range in npm's notation: alternatives joined by "||", each a set of
// comparators that must all hold ("A - B" spans from A to B inclusive).
export function satisfies(versionText, range) {
  const version = parseVersion(versionText);
  if (!version || version.includes(null)) return false;
  return range.split('||').some((alternative) => {
    const text = alternative.trim().replace(/(\^|~|>=|<=|>|<|=)\s+/g, '$1');
    if (text === '' || text === '*') return true;
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    if (hyphen) return satisfiesComparator(version, `>=${hyphen[1]}`) && satisfiesComparator(version, `<=${hyphen[2]}`);
    return text.split(/\s+/).every((comparator) => satisfiesComparator(version, comparator));
  });
}

// The installed packages whose engines.node range refuses `version`. The
// platform packages of other systems (optional, never installed here) count
// too: their ranges are the same as their parents'.
export function refusingPackages(lockFile, version) {
  const lock = JSON.parse(fs.readFileSync(lockFile, 'utf8'));
  const refusing = [];
  for (const [where, entry] of Object.entries(lock.packages ?? {})) {
    const range = entry.engines?.node;
    if (where && typeof range === 'string' && !satisfies(version, range)) {
      refusing.push(`${where.replace(/^.*node_modules\//, '')} (${range})`);
    }
  }
  return refusing;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const version = process.argv[2] ?? process.versions.node;
  const lockFile = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'package-lock.json');
  const refusing = refusingPackages(lockFile, version);
  for (const line of refusing) console.log(`node ${version} is refused by ${line}`);
  process.exit(refusing.length ? 1 : 0);
}
