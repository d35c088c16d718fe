// Drives build/bin/lumox-headless: one JSON line per page message, and every
// script the bridge evaluates in the page run against a small stand-in
// window, so answers come back as settled promises and page events as
// dispatched events.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { binDir, resourcesDir } from './world.mjs';

export class HeadlessHost {
  // `args` are added to the command line; `env` entries to the desktop's environment.
  constructor(desktop, { program = path.join(binDir, 'lumox-headless'), resources = resourcesDir, args = [], env = {} } = {}) {
    this.desktop = desktop;
    this.nextId = 1;
    this.pending = new Map();
    this.evaluated = [];
    this.window = new EventTarget();
    this.window.__nativeBridgeResolve = (id, value) => this.settle(id, { ok: true, value });
    this.window.__nativeBridgeReject = (id, message) => this.settle(id, { ok: false, error: message });
    this.child = spawn(program, ['--home', desktop.home, '--resources', resources, '--tools', desktop.tools, '--user', 'tester', ...args],
      { env: { ...desktop.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));
    this.shutdownSeen = new Promise((resolve) => { this.onShutdown = resolve; });
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => this.read(line));
    this.child.stdin.on('error', () => {});
  }

  read(line) {
    let message;
    try { message = JSON.parse(line); } catch { return; }
    if (message.shutdown) { this.onShutdown(); return; }
    if (typeof message.evaluate !== 'string') return;
    this.evaluated.push(message.evaluate);
    try {
      new Function('window', 'CustomEvent', message.evaluate)(this.window, CustomEvent);
    } catch { /* scripts for the page's own objects are kept in `evaluated` */ }
  }

  settle(id, answer) {
    const waiter = this.pending.get(String(id));
    if (!waiter) return;
    this.pending.delete(String(id));
    clearTimeout(waiter.timer);
    waiter.resolve(answer);
  }

  send(object) {
    this.child.stdin.write(`${JSON.stringify(object)}\n`);
  }

  // Resolves with {ok, value} or {ok: false, error}; never rejects except on
  // a timeout.
  call(name, args = [], { timeoutMs = 30000 } = {}) {
    const id = String(this.nextId++);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${name} (id ${id}) got no answer in ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, { resolve, timer });
      this.send({ message: 'nativeBridge', body: { id, name, args } });
    });
  }

  // Like call, but fails the test when the answer is a rejection.
  async expect(name, args = [], options = {}) {
    const answer = await this.call(name, args, options);
    if (!answer.ok) throw new Error(`${name} rejected: ${answer.error}`);
    return answer.value;
  }

  async shutdown() {
    this.send({ op: 'shutdown' });
    await this.shutdownSeen;
    return this.exited;
  }

  kill(signal) {
    this.child.kill(signal);
    return this.exited;
  }
}
