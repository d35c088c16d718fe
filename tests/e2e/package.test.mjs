// The Debian package that scripts/package builds: installed with dpkg into a
// throwaway root, it holds the programs, their resources and Debian's
// documentation files but no proxy core, depends on the packages of exactly
// the libraries its programs name, and the installed programs run from
// there: with the core they are given, and refusing to connect without one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DesktopApp } from './support/app.mjs';
import { HeadlessHost } from './support/headless.mjs';
import { colours, near, screen } from './support/person.mjs';
import {
  binDir, buildDir, coresOf, makeDesktop, makeTempFolder, proxyOff, readLog, repoRoot, startPanel, waitFor,
} from './support/world.mjs';

const version = /project\(lumox VERSION (\S+)/.exec(fs.readFileSync(path.join(repoRoot, 'CMakeLists.txt'), 'utf8'))[1];
const deb = path.join(buildDir, `lumox_${version}_amd64.deb`);
const withApp = fs.existsSync(path.join(binDir, 'lumox'));

// dpkg --root needs only an empty database; the package's dependencies are
// those of the machine, checked below library by library.
function installIntoThrowawayRoot() {
  const root = makeTempFolder('root');
  for (const folder of ['var/lib/dpkg/info', 'var/lib/dpkg/updates']) fs.mkdirSync(path.join(root, folder), { recursive: true });
  for (const file of ['var/lib/dpkg/status', 'var/lib/dpkg/available']) fs.writeFileSync(path.join(root, file), '');
  execFileSync('dpkg', [`--root=${root}`, '--force-depends', '--force-not-root', '--install', deb], { stdio: 'pipe' });
  return root;
}

const programs = ['usr/lib/lumox/bin/lumox-headless', ...(withApp ? ['usr/lib/lumox/bin/lumox'] : [])];
// The build tree's stand-in core, which forwards everything directly.
const standinCore = path.join(buildDir, 'resources/libs/linux/clash.mihomo');

test('the package installs the programs, the resources and the documentation', (t) => {
  assert.ok(fs.existsSync(deb), `${deb} (made by scripts/package)`);
  const newest = Math.max(...['lumox-headless', ...(withApp ? ['lumox'] : [])].map((p) => fs.statSync(path.join(binDir, p)).mtimeMs));
  assert.ok(fs.statSync(deb).mtimeMs >= newest, `${deb} is older than the programs; run scripts/package`);
  const root = installIntoThrowawayRoot();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));

  const listed = execFileSync('dpkg', [`--root=${root}`, '--listfiles', 'lumox'], { encoding: 'utf8' }).trim().split('\n');
  const expected = [
    ...programs.map((p) => `/${p}`),
    '/usr/bin/lumox-headless',
    '/usr/share/doc/lumox/copyright',
    '/usr/share/doc/lumox/changelog.gz',
    '/usr/share/man/man1/lumox-headless.1.gz',
    ...(withApp ? ['/usr/bin/lumox', '/usr/lib/lumox/resources/dist/index.html', '/usr/share/man/man1/lumox.1.gz'] : []),
  ];
  for (const file of expected) assert.ok(listed.includes(file), `${file} in the package`);
  if (withApp) {
    assert.ok(listed.some((file) => /^\/usr\/share\/applications\/.+\.desktop$/.test(file)), 'a desktop entry');
    assert.ok(listed.some((file) => /^\/usr\/share\/icons\/hicolor\/.+\/apps\/.+\.(png|svg)$/.test(file)), 'an icon');
  }
  // Nothing of the build tree or of the other profile comes along; above all
  // no stand-in core (it would carry the user's traffic unprotected) and no
  // geo database under the core's names.
  assert.deepEqual(listed.filter((file) => /darwin|_test|standin|\.a$/.test(file)), []);
  assert.deepEqual(listed.filter((file) => /\/libs(\/|$)|\/clash(\.mihomo)?$|\.mmdb$|\.metadb$|\.dat$/.test(file)), []);
  for (const link of ['lumox-headless', ...(withApp ? ['lumox'] : [])]) {
    assert.equal(fs.realpathSync(path.join(root, 'usr/bin', link)), path.join(root, 'usr/lib/lumox/bin', link));
  }
});

test('the package depends on the package of every library its programs name', (t) => {
  const root = installIntoThrowawayRoot();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const depends = execFileSync('dpkg-deb', ['--field', deb, 'Depends'], { encoding: 'utf8' })
    .split(',').map((entry) => entry.trim().split(/[\s(:]/)[0]);
  const owners = new Set();
  for (const program of programs) {
    const ldd = execFileSync('ldd', [path.join(root, program)], { encoding: 'utf8' });
    assert.doesNotMatch(ldd, /not found/, `${program}:\n${ldd}`);
    // The libraries the program itself names (ldd also lists theirs).
    const needed = [...execFileSync('readelf', ['--dynamic', path.join(root, program)], { encoding: 'utf8' })
      .matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((match) => match[1]);
    const libraries = needed.map((name) => new RegExp(`^\\s*${name.replace(/[.+]/g, '\\$&')} => (\\S+)`, 'm').exec(ldd)?.[1]);
    assert.ok(libraries.every(Boolean), `${needed.join(' ')} in\n${ldd}`);
    assert.ok(libraries.length > 0, ldd);
    for (const library of libraries) {
      // Debian 12 merges /lib into /usr/lib; dpkg knows the path it shipped.
      const owner = [library, library.replace(/^\/usr\/lib\//, '/lib/'), fs.realpathSync(library)]
        .map((candidate) => spawnSync('dpkg', ['-S', candidate], { encoding: 'utf8' }))
        .find((run) => run.status === 0);
      assert.ok(owner, `a Debian package owns ${library}`);
      const packageName = owner.stdout.split(':')[0];
      owners.add(packageName);
      assert.ok(depends.includes(packageName), `${program} links ${library} of ${packageName}; Depends: ${depends.join(', ')}`);
    }
  }
  // And nothing else, apart from the package of a program the client runs
  // (pkill, for the stale-core kill).
  assert.deepEqual(depends.filter((name) => !owners.has(name) && name !== 'procps'), []);
});

// Left at lintian's info level: hardening-no-bindnow and
// hardening-no-fortify-functions (the build does not add Debian's hardening
// flags) and binary-has-unneeded-section .comment.
test('lintian finds no error and no warning', () => {
  const run = spawnSync('lintian', ['--fail-on', 'error,warning', deb], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.doesNotMatch(run.stdout, /^[EW]: /m);
});

test('the installed headless host refuses to connect without a core and runs the core it is given', async (t) => {
  const root = installIntoThrowawayRoot();
  const panel = await startPanel();
  const resources = path.join(root, 'usr/lib/lumox/resources');
  const program = path.join(root, 'usr/bin/lumox-headless');
  const hosts = [];
  t.after(async () => {
    for (const host of hosts) if (host.child.exitCode === null) await host.kill('SIGKILL');
    await panel.stop();
    fs.rmSync(root, { recursive: true, force: true });
  });

  // No core anywhere: no PATH folder holds one either.
  const bare = makeDesktop(makeTempFolder('installed-bare'));
  const refusing = new HeadlessHost(bare, { program, resources, env: { PATH: bare.tools } });
  hosts.push(refusing);
  const refused = await refusing.call('updateConfig', [panel.subscribeURL]);
  assert.equal(refused.ok, false);
  assert.equal(refused.error, `no proxy core installed: put the mihomo binary at ${path.join(bare.dataFolder, 'core/mihomo')} (or start Lumox with --core PATH)`);
  assert.equal((await refusing.call('startProxy')).error, refused.error);
  assert.deepEqual(coresOf(bare), []);
  assert.doesNotMatch(readLog(bare), /native\.systemProxy\.applied/);
  assert.ok(proxyOff(bare));
  assert.deepEqual(await refusing.shutdown(), { code: 0, signal: null });

  const desktop = makeDesktop(makeTempFolder('installed'));
  const host = new HeadlessHost(desktop, { program, resources, args: ['--core', standinCore] });
  hosts.push(host);
  assert.equal(await host.expect('updateConfig', [panel.subscribeURL]), true, readLog(desktop));
  const cores = coresOf(desktop);
  assert.equal(cores.length, 1);
  assert.ok(cores[0].commandLine.startsWith(`${standinCore} -d ${desktop.dataFolder} -f `), cores[0].commandLine);
  assert.ok((await host.expect('getServers')).XBoard);
  assert.deepEqual(await host.shutdown(), { code: 0, signal: null });
  assert.deepEqual(coresOf(desktop), []);
});

test('the installed app finds its installed resources and shows the front-end', { skip: !withApp && 'no desktop app in this build' },
  async (t) => {
    const root = installIntoThrowawayRoot();
    const desktop = makeDesktop(makeTempFolder('installed-app'));
    // No --resources: the app finds them beside its own folder.
    const app = new DesktopApp(desktop, { program: path.join(root, 'usr/bin/lumox'), args: ['--home', desktop.home, '--tools', desktop.tools] })
      .launch();
    t.after(async () => {
      if (app.running) await app.stop('SIGKILL');
      fs.rmSync(root, { recursive: true, force: true });
    });
    await app.mainWindow();
    assert.match(await app.waitForLog(/native\.page\.loaded/), /native\.page\.loaded: lumoxnative:\/\/app\/$/);
    await waitFor('the front-end on the screen', () => near(app.pixel(...screen.loginButtonFill), colours.loginButton));
    app.screenshot('00-installed-app');
    assert.deepEqual(await app.stop('SIGTERM'), { code: 0, signal: null });
    assert.ok(readLog(desktop).endsWith('native.shutdown.complete\n'));
  });

test('the package ships TUN mode\'s grant helper, the polkit action that names it, and depends on procps', (t) => {
  const root = installIntoThrowawayRoot();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const helper = path.join(root, 'usr/lib/lumox/bin/lumox-tun-grant');
  assert.equal(fs.statSync(helper).mode & 0o7777, 0o755);
  const policy = fs.readFileSync(path.join(root, 'usr/share/polkit-1/actions/com.lumox.native.policy'), 'utf8');
  assert.match(policy, /<action id="com\.lumox\.native\.grant-tun">/);
  assert.match(policy, /<allow_active>auth_admin_keep<\/allow_active>/);
  // pkexec runs the helper only under the path the action names.
  assert.match(policy, /key="org\.freedesktop\.policykit\.exec\.path">\/usr\/lib\/lumox\/bin\/lumox-tun-grant</);
  // A copy of the core outside the installed place is refused, never given capabilities.
  const copy = path.join(root, 'usr/bin/mihomo');
  fs.writeFileSync(copy, '#!/bin/sh\n', { mode: 0o755 });
  const run = spawnSync(helper, [copy], { encoding: 'utf8' });
  if (process.getuid() === 0) {
    assert.equal(run.status, 1, run.stderr);
    assert.match(run.stderr, /refused: .* is not where the core is installed/);
  } else {
    assert.equal(run.status, 2, run.stderr);
  }
  assert.equal(spawnSync('getcap', [copy], { encoding: 'utf8' }).stdout.trim(), '');
  const depends = execFileSync('dpkg-deb', ['--field', deb, 'Depends'], { encoding: 'utf8' });
  assert.match(depends, /(^|, )procps(,|$)/m);
});
