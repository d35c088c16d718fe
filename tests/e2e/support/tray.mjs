// The tray as a desktop's tray host sees it, over the session bus: a
// StatusNotifierWatcher the item registers with, the item's properties, its
// com.canonical.dbusmenu menu (read with GetLayout, clicked with Event), and
// a desktop notification service that records what it is sent.
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { binDir, waitFor } from './world.mjs';

const buildBin = (name) => path.join(binDir, name);
const waitUntil = (probe, what) => waitFor(what, probe, { timeoutMs: 15000 });

// Starts a helper that prints JSON lines; resolves once `ready` holds for one.
async function startReporter(program, ready) {
  const child = spawn(buildBin(program), [], { stdio: ['ignore', 'pipe', 'inherit'] });
  const messages = [];
  let started = false;
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if (ready(message)) started = true;
    else messages.push(message);
  });
  await waitUntil(() => started, `${program} on the bus`);
  return { messages, stop: () => child.kill('SIGTERM') };
}

export async function startWatcher() {
  const watcher = await startReporter('lumox-test-sni-watcher', (message) => message.watching);
  return { items: watcher.messages, stop: watcher.stop };
}

// Records each Notify call: {summary, body, icon, image, app, id, replaces}.
export async function startNotificationServer() {
  const server = await startReporter('lumox-test-notification-server', (message) => message.ready);
  return { notifications: server.messages, stop: server.stop };
}

function gdbus(...args) {
  return execFileSync('gdbus', ['call', '--session', ...args], { encoding: 'utf8' });
}

// One registered item: its properties and its menu.
export class TrayItem {
  constructor({ sender, path: objectPath }) {
    this.sender = sender;
    this.path = objectPath;
  }

  properties() {
    return gdbus('--dest', this.sender, '--object-path', this.path, '--method', 'org.freedesktop.DBus.Properties.GetAll',
      'org.kde.StatusNotifierItem');
  }

  property(name) {
    return gdbus('--dest', this.sender, '--object-path', this.path, '--method', 'org.freedesktop.DBus.Properties.Get',
      'org.kde.StatusNotifierItem', name);
  }

  // The tooltip's title and text.
  tooltip() {
    const match = /\('[^']*', @?a\(iiay\) \[\], '([^']*)', '([^']*)'\)/.exec(this.property('ToolTip'));
    return match ? { title: match[1], text: match[2] } : null;
  }

  // The icon's file name and its description.
  icon() {
    const properties = this.properties();
    return {
      file: path.basename(/'IconName': <'([^']*)'>/.exec(properties)[1]),
      description: /'IconAccessibleDesc': <'([^']*)'>/.exec(properties)[1],
    };
  }

  get menuPath() {
    return /'Menu': <objectpath '([^']+)'>/.exec(this.properties())[1];
  }

  // The menu's entries: {id, label, type, toggleType, toggleState, enabled, children}.
  menu() {
    return JSON.parse(execFileSync(buildBin('lumox-test-dbusmenu'), ['layout', this.sender, this.menuPath], { encoding: 'utf8' }));
  }

  // The entry with this label, searched through the submenus too.
  entry(label, entries = this.menu()) {
    for (const entry of entries) {
      if (entry.label === label) return entry;
      const inside = this.entry(label, entry.children);
      if (inside) return inside;
    }
    return null;
  }

  click(label) {
    const entry = this.entry(label);
    if (!entry) throw new Error(`no tray entry ${label}: ${JSON.stringify(this.menu())}`);
    execFileSync(buildBin('lumox-test-dbusmenu'), ['click', this.sender, this.menuPath, String(entry.id)]);
  }
}

// The item the app registers.
export async function trayItemOf(watcher) {
  return new TrayItem(await waitUntil(() => watcher.items[0], 'the tray item registered'));
}

// The labels of a menu, submenus as [label, [their labels]], checked radio
// entries marked "(•)".
export function outline(entries) {
  return entries.map((entry) => {
    const label = entry.type === 'separator' ? '---' : entry.toggleType === 'radio' && entry.toggleState === 1 ? `(•) ${entry.label}` : entry.label;
    return entry.childrenDisplay === 'submenu' ? [label, outline(entry.children)] : label;
  });
}
