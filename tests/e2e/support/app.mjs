// Drives the real desktop app (build/bin/lumox) like a person: X input with
// xdotool into its window, pictures of the window with ImageMagick's import,
// and its diagnostic log.
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { binDir, buildDir, readLog, resourcesDir, waitFor } from './world.mjs';

export const screenshotDir = path.join(buildDir, 'screenshots', 'e2e');

export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

function xdotoolAsync(...args) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', args, { encoding: 'utf8' }, (error, stdout) => (error ? reject(error) : resolve(stdout.trim()))));
}

export class DesktopApp {
  constructor(desktop, { program = path.join(binDir, 'lumox'), resources = resourcesDir, args } = {}) {
    this.desktop = desktop;
    this.program = program;
    this.args = args ?? ['--home', desktop.home, '--resources', resources, '--tools', desktop.tools];
    this.window = null;
  }

  launch() {
    this.child = spawn(this.program, this.args, { env: this.desktop.env, stdio: ['ignore', 'ignore', 'pipe'] });
    this.stderr = '';
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));
    return this;
  }

  get running() {
    return this.child && this.child.exitCode === null && this.child.signalCode === null;
  }

  // Generous: the first web view of a run, on a loaded machine, can take long to map.
  async mainWindow(timeoutMs = 45000) {
    this.window = await waitFor('the main window', () => {
      try {
        return xdotool('search', '--onlyvisible', '--pid', String(this.child.pid), '--name', '^Lumox$').split('\n')[0];
      } catch {
        return null;
      }
    }, { timeoutMs });
    return this.window;
  }

  log() {
    return readLog(this.desktop);
  }

  // Resolves with the first log line matching `pattern` that comes after
  // `from` characters of the log.
  waitForLog(pattern, { from = 0, timeoutMs = 20000 } = {}) {
    return waitFor(`log line ${pattern}`, () => this.log().slice(from).split('\n').find((line) => pattern.test(line)),
      { timeoutMs });
  }

  logLength() {
    return this.log().length;
  }

  // A left click at window coordinates (the window is 420 x 560).
  async click(x, y) {
    await xdotoolAsync('mousemove', '--window', this.window, String(x), String(y));
    await xdotoolAsync('click', '1');
  }

  async typeText(text) {
    await xdotoolAsync('windowfocus', '--sync', this.window);
    // Slow enough that xdotool's keymap changes for characters such as '@'
    // are seen before the next key on a loaded machine.
    await xdotoolAsync('type', '--delay', '40', text);
  }

  async key(...keys) {
    await xdotoolAsync('windowfocus', '--sync', this.window);
    await xdotoolAsync('key', ...keys);
  }

  screenshot(name) {
    fs.mkdirSync(screenshotDir, { recursive: true });
    const file = path.join(screenshotDir, `${name}.png`);
    execFileSync('import', ['-window', this.window, file]);
    return file;
  }

  // The colour of a pixel of a fresh picture of the window, as "#rrggbb".
  pixel(x, y) {
    const file = path.join(this.desktop.folder, 'pixel.png');
    execFileSync('import', ['-window', this.window, file]);
    return `#${execFileSync('convert', [file, '-format', `%[hex:p{${x},${y}}]`, 'info:'], { encoding: 'utf8' }).trim().slice(0, 6).toLowerCase()}`;
  }

  // Every pixel of a rectangle of a fresh picture, as "#rrggbb" texts.
  pixels(x, y, width, height) {
    const file = path.join(this.desktop.folder, 'pixels.png');
    execFileSync('import', ['-window', this.window, file]);
    const text = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, 'txt:-'], { encoding: 'utf8' });
    return [...text.matchAll(/#([0-9A-Fa-f]{6})/g)].map((match) => `#${match[1].toLowerCase()}`);
  }

  async stop(signal = 'SIGTERM') {
    if (this.running) this.child.kill(signal);
    return this.exited;
  }
}
