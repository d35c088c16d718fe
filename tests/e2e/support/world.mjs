// The outside world the desktop tests look at: temporary folders, the real
// desktop proxy settings (gsettings with its keyfile backend, KDE's config
// tools), listening ports, running cores and a plain HTTP server.
import { execFile, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const buildDir = path.resolve(process.env.LUMOX_BUILD_DIR ?? path.join(repoRoot, 'build'));
export const binDir = path.join(buildDir, 'bin');
export const resourcesDir = path.join(buildDir, 'resources');

export const corePorts = [33210, 33211, 33212];
export const httpProxyPort = 33210;

// Polls `check` until it gives a truthy value (returned) or `timeoutMs` ends
// (throws with `what`).
export async function waitFor(what, check, { timeoutMs = 10000, intervalMs = 25 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

export function makeTempFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `lumox-${prefix}-`));
}

function writeExecutable(file, text) {
  fs.writeFileSync(file, text, { mode: 0o755 });
}

// A test's own desktop: HOME, the XDG config folder where gsettings' keyfile
// backend and KDE's kioslaverc live, and a tools folder with the real
// desktop programs. `pkill` only reaches cores started under `folder` (the
// product's patterns would match other runs' cores on this machine), and
// `xdg-open` records what it was asked to open.
export function makeDesktop(folder) {
  const home = path.join(folder, 'home');
  const config = path.join(home, '.config');
  const tools = path.join(folder, 'tools');
  fs.mkdirSync(config, { recursive: true });
  fs.mkdirSync(tools, { recursive: true });
  for (const program of ['gsettings', 'kwriteconfig5', 'kreadconfig5']) {
    fs.symlinkSync(`/usr/bin/${program}`, path.join(tools, program));
  }
  writeExecutable(path.join(tools, 'xdg-open'),
    `#!/bin/sh\nprintf '%s\\n' "$*" >> '${tools}/xdg-open.calls'\n`);
  writeExecutable(path.join(tools, 'pkill'),
    '#!/bin/sh\n# Only cores whose configuration lies in this test\'s folder.\n' +
    'if [ "$1" = -9 ]; then signal=-9; else signal=-15; fi\n' +
    `/usr/bin/pkill $signal -f '${folder}/.*config.yaml'\nexit 0\n`);
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: config,
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    GSETTINGS_BACKEND: 'keyfile',
    // curl and the core must not send local traffic to a proxy of the
    // machine the tests run on.
    http_proxy: '', https_proxy: '', HTTP_PROXY: '', HTTPS_PROXY: '', all_proxy: '', ALL_PROXY: '', no_proxy: '', NO_PROXY: '',
  };
  const dataFolder = path.join(home, '.local', 'share', 'lumox');
  return { folder, home, config, tools, env, dataFolder, logFile: path.join(dataFolder, 'native-webview.log') };
}

// Moves the desktop's GNOME settings from the keyfile backend to dconf on a
// session bus of the desktop's own: the bus (and the dconf service it
// starts) runs with the desktop's environment, so the settings database is
// the one under the desktop's XDG config folder, never the machine's.
// Resolves with a function that stops the bus.
export async function useDconf(desktop) {
  const { child, line } = await spawnReportingFirstLine('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
  child.removeAllListeners('exit');
  delete desktop.env.GSETTINGS_BACKEND;
  desktop.env.DBUS_SESSION_BUS_ADDRESS = line.trim();
  desktop.dconfDatabase = path.join(desktop.config, 'dconf', 'user');
  return () => new Promise((resolve) => {
    if (child.exitCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// Replaces the desktop's gsettings with one that reaches the keyfile store
// whatever the caller's GSETTINGS_BACKEND says: a program that finds a store
// the calling process does not.
export function gsettingsWithItsOwnStore(desktop) {
  fs.rmSync(path.join(desktop.tools, 'gsettings'));
  writeExecutable(path.join(desktop.tools, 'gsettings'),
    `#!/bin/sh\nprintf '%s\\n' "$*" >> '${desktop.tools}/gsettings.calls'\n` +
    'GSETTINGS_BACKEND=keyfile exec /usr/bin/gsettings "$@"\n');
}

function output(program, args, env) {
  const run = spawnSync(program, args, { env, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${run.stderr}`);
  return run.stdout.trim();
}

// GNOME's proxy settings as gsettings reads them back.
export function gnomeProxy(desktop) {
  const get = (schema, key) => output('/usr/bin/gsettings', ['get', `org.gnome.system.proxy${schema}`, key], desktop.env);
  return {
    mode: get('', 'mode'),
    http: `${get('.http', 'host')}:${get('.http', 'port')}`,
    https: `${get('.https', 'host')}:${get('.https', 'port')}`,
    socks: `${get('.socks', 'host')}:${get('.socks', 'port')}`,
  };
}

// KDE's proxy entries as kreadconfig5 reads them back.
export function kdeProxy(desktop) {
  const read = (key) =>
    output('/usr/bin/kreadconfig5', ['--file', 'kioslaverc', '--group', 'Proxy Settings', '--key', key], desktop.env);
  return {
    ProxyType: read('ProxyType'),
    httpProxy: read('httpProxy'),
    httpsProxy: read('httpsProxy'),
    socksProxy: read('socksProxy'),
  };
}

export const proxyOnGnome = { mode: "'manual'", http: "'127.0.0.1':33210", https: "'127.0.0.1':33210", socks: "'127.0.0.1':33211" };
export const proxyOnKde = {
  ProxyType: '1', httpProxy: 'http://127.0.0.1 33210', httpsProxy: 'http://127.0.0.1 33210', socksProxy: 'socks://127.0.0.1 33211',
};

// Whether both desktops show the proxy off. Turning off leaves the host and
// port entries as they were; only the switch matters.
export function proxyOff(desktop) {
  const mode = output('/usr/bin/gsettings', ['get', 'org.gnome.system.proxy', 'mode'], desktop.env);
  const type = output('/usr/bin/kreadconfig5', ['--file', 'kioslaverc', '--group', 'Proxy Settings', '--key', 'ProxyType'], desktop.env);
  return mode === "'none'" && (type === '0' || type === '');
}

// Local TCP ports in the LISTEN state in this network namespace.
export function listeningPorts() {
  const ports = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try { text = fs.readFileSync(table, 'utf8'); } catch { continue; }
    for (const line of text.split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length > 3 && fields[3] === '0A') ports.add(parseInt(fields[1].split(':')[1], 16));
    }
  }
  return ports;
}

export function corePortsListening() {
  const listening = listeningPorts();
  return corePorts.filter((port) => listening.has(port));
}

// Processes whose command line mentions `text` (cores are found by their
// configuration path, which lies in the test's folder).
export function processesMentioning(text) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const commandLine = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').join(' ');
      if (commandLine.includes(text) && !commandLine.includes('pkill')) found.push({ pid: Number(entry), commandLine });
    } catch { /* the process ended meanwhile */ }
  }
  return found;
}

export function coresOf(desktop) {
  return processesMentioning(desktop.dataFolder).filter((p) => p.commandLine.includes('clash'));
}

export function readLog(desktop) {
  try { return fs.readFileSync(desktop.logFile, 'utf8'); } catch { return ''; }
}

export function runtimePlaintextLeft(desktop) {
  return ['.lumox-runtime-config.yaml'].filter((name) => fs.existsSync(path.join(desktop.dataFolder, name)));
}

// A plain HTTP server on a free loopback port answering every GET with a
// fixed body; it counts the requests it saw.
export async function startOriginServer(body = 'hello through the core\n') {
  let requests = 0;
  const server = http.createServer((request, response) => {
    requests += 1;
    response.writeHead(200, { 'content-type': 'text/plain', 'content-length': Buffer.byteLength(body) });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    body,
    requests: () => requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// GET through the local core's HTTP proxy port; resolves with the body and
// the time of the first byte (performance.now()).
export function getThroughProxy(url, { timeoutMs = 5000 } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port: httpProxyPort, method: 'GET', path: url, agent: false,
      headers: { host: new URL(url).host }, timeout: timeoutMs }, (response) => {
      let firstByteAt = 0;
      const chunks = [];
      response.on('data', (chunk) => { if (!firstByteAt) firstByteAt = performance.now(); chunks.push(chunk); });
      response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks).toString(), firstByteAt }));
    });
    request.on('timeout', () => request.destroy(new Error('no answer through the proxy')));
    request.on('error', reject);
    request.end();
  });
}

// The same through the real curl, as a user's program would go. Run
// asynchronously: the origin server may live in this very process.
export function curlThroughProxy(url, desktop) {
  return new Promise((resolve) => {
    execFile('curl', ['-sS', '--max-time', '5', '-x', `http://127.0.0.1:${httpProxyPort}`, url], { env: desktop.env },
      (error, stdout, stderr) => resolve({ ok: !error, body: stdout, error: stderr || String(error) }));
  });
}

// Starts a program and resolves with the first line of its standard output.
export function spawnReportingFirstLine(program, args, options = {}) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'], ...options });
  return new Promise((resolve, reject) => {
    let text = '';
    const onData = (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) { child.stdout.off('data', onData); resolve({ child, line: text.slice(0, end) }); }
    };
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', onData);
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`${program} exited (${code}) before reporting`)));
  });
}

// The stand-in service panel on a free port.
export async function startPanel(args = []) {
  const { child, line } = await spawnReportingFirstLine(path.join(binDir, 'lumox-standin-panel'), args);
  child.removeAllListeners('exit');
  const { port } = JSON.parse(line);
  return {
    port,
    url: (p) => `http://127.0.0.1:${port}${p}`,
    subscribeURL: `http://127.0.0.1:${port}/api/v1/client/subscribe?token=7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a&flag=clash.meta`,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

// A resources folder whose core launcher refuses to start the core once a
// file named "refuse" lies beside it.
export function refusableResources(folder) {
  const resources = path.join(folder, 'resources');
  const libs = path.join(resources, 'libs', 'linux');
  fs.mkdirSync(libs, { recursive: true });
  for (const name of ['dist', 'icons']) fs.symlinkSync(path.join(resourcesDir, name), path.join(resources, name));
  for (const name of ['clash.mihomo', 'standin-geoip.mmdb']) {
    fs.symlinkSync(path.join(resourcesDir, 'libs', 'linux', name), path.join(libs, name));
  }
  fs.writeFileSync(path.join(libs, 'clash'),
    '#!/bin/sh\nhere=$(dirname "$0")\n[ -e "$here/refuse" ] && exit 1\nexec "$here/clash.mihomo" "$@"\n', { mode: 0o755 });
  return { resources, refuse: () => fs.writeFileSync(path.join(libs, 'refuse'), '') };
}
