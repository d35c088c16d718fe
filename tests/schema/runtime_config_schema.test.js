// The runtime configuration the client builds from each realistic
// subscription fixture, checked against the Clash Meta JSON schema of the
// meta-json-schema package. The configuration is printed by
// lumox-build-runtime-config (build/bin, or the folder in LUMOX_BIN_DIR), so
// the C++ build must have run first, as scripts/test does.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const Ajv = require('ajv');
const yaml = require('js-yaml');
const schema = require('meta-json-schema/schemas/meta-json-schema.json');

const root = path.resolve(__dirname, '..', '..');
const fixtures = path.join(root, 'tests', 'fixtures', 'subscriptions');
const tool = path.join(process.env.LUMOX_BIN_DIR || path.join(root, 'build', 'bin'), 'lumox-build-runtime-config');
const secret = '3f9c2a7e5b1d4c8a9e0f6b2d7a4c1e85';
const builtInPolicies = ['DIRECT', 'REJECT', 'REJECT-DROP', 'PASS', 'COMPATIBLE'];

// The schema is written for editors: it carries their annotation keywords
// and is not clean under Ajv's strict mode, so strict mode is off.
const ajv = new Ajv({ strict: false, allErrors: true });
ajv.addSchema(schema);
const validateConfig = ajv.getSchema(schema.$id);
const validateProxy = ajv.getSchema(`${schema.$id}#/definitions/proxies/items`);

// The errors of a proxy against its own type's definition: the schema's
// list of all types reports a mismatch with every other type too.
function proxyErrors(proxy) {
  const name = { ss: 'shadowsocks', ssr: 'shadowsocksr' }[proxy.type] || proxy.type;
  const validate = ajv.getSchema(`${schema.$id}#/definitions/proxies/definitions/${name}`);
  if (!validate || validate(proxy)) return [`type ${proxy.type}: ${describeErrors(validateProxy.errors)}`];
  return validate.errors.map((e) => `${proxy.type} ${e.instancePath} ${e.message} (${JSON.stringify(e.params)})`);
}

function build(fixture, tun) {
  assert.ok(fs.existsSync(tool), `${tool} is missing: build the project first (scripts/build)`);
  const args = [path.join(fixtures, fixture), '--secret', secret, ...(tun ? ['--tun'] : [])];
  return execFileSync(tool, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

// js-yaml refuses duplicate keys, as the core's YAML reader does.
const load = (text) => yaml.load(text);

// The policy a rule sends its traffic to: the second field of MATCH, the
// third of every other rule; fields split at commas outside parentheses.
function ruleTarget(rule) {
  const fields = [''];
  let depth = 0;
  for (const c of rule) {
    if (c === ',' && depth === 0) {
      fields.push('');
      continue;
    }
    depth += c === '(' ? 1 : c === ')' ? -1 : 0;
    fields[fields.length - 1] += c;
  }
  return fields[0] === 'MATCH' ? fields[1] : fields[2];
}

function describeErrors(errors) {
  return (errors || []).slice(0, 10).map((e) => `${e.instancePath} ${e.message} ${JSON.stringify(e.params)}`)
    .join('; ');
}

const realistic = fs.readdirSync(fixtures).filter((name) => /^realistic_.*\.yaml$/.test(name)).sort();

test('there are realistic fixtures to check', () => {
  assert.ok(realistic.length >= 3, realistic.join(', '));
});

for (const fixture of realistic) {
  for (const tun of [false, true]) {
    test(`${fixture}${tun ? ' with TUN' : ''}: the built configuration validates against the Clash Meta schema`, (t) => {
      const subscription = load(fs.readFileSync(path.join(fixtures, fixture), 'utf8'));
      const config = load(build(fixture, tun));

      // The panel writes some proxies the schema refuses although the core
      // loads them (a VLESS node without flow gets "flow: null"). Those are
      // the panel's, not the builder's: they must come out as they went in,
      // and everything else must validate.
      const refusedByPanel = new Set();
      const panelErrors = new Map();
      for (const proxy of subscription.proxies) {
        if (validateProxy(proxy)) continue;
        refusedByPanel.add(proxy.name);
        for (const error of proxyErrors(proxy)) panelErrors.set(error, (panelErrors.get(error) || 0) + 1);
      }
      for (const [error, count] of panelErrors) t.diagnostic(`schema error the panel wrote, ${count} proxies: ${error}`);

      const ownProxies = [];
      for (const proxy of config.proxies) {
        if (!refusedByPanel.has(proxy.name)) {
          ownProxies.push(proxy);
          continue;
        }
        const written = subscription.proxies.find((p) => p.name === proxy.name);
        assert.deepEqual(proxy, written, `"${proxy.name}" changed on its way through the builder`);
      }
      const valid = validateConfig({ ...config, proxies: ownProxies });
      assert.ok(valid, describeErrors(validateConfig.errors));

      assert.equal(config.rules[0], 'AND,((NETWORK,UDP),(DST-PORT,443)),REJECT');
      assert.equal(config.secret, secret);
      assert.deepEqual(Object.keys(config).slice(tun ? -10 : -8),
        ['port', 'socks-port', 'external-controller', 'secret', 'allow-lan', 'geo-auto-update', 'ipv6', 'mode',
          ...(tun ? ['tun', 'dns'] : [])]);
    });
  }

  test(`${fixture}: every group member and rule target of the built configuration exists`, () => {
    const config = load(build(fixture, false));
    const existing = new Set([...builtInPolicies, ...config.proxies.map((p) => p.name),
      ...config['proxy-groups'].map((g) => g.name)]);
    for (const group of config['proxy-groups']) {
      const missing = group.proxies.filter((member) => !existing.has(member));
      assert.deepEqual(missing, [], `group "${group.name}" lists members that do not exist`);
    }
    for (const rule of config.rules) {
      assert.ok(existing.has(ruleTarget(rule)), `rule "${rule}" sends traffic to a policy that does not exist`);
    }
  });
}
