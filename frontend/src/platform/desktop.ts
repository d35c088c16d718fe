// What the desktop shell offers the page: `window.clash` for the proxy,
// `window.__lumox` for native settings, and the Electron-style `require`.
export interface ProxyHistory {
  time?: string;
  delay?: number;
}

export interface ProxyEntry {
  name?: string;
  type?: string;
  all?: string[];
  now?: string;
  history?: ProxyHistory[];
}

export type ProxyMap = Record<string, ProxyEntry>;

// One node's delay test: the milliseconds when it answered, else 0 and why not.
export interface DelayEntry {
  name: string;
  delay: number;
  failure?: 'timeout' | 'error';
}

export interface ClashConfig {
  httpProxyPort?: number;
  socks5ProxyPort?: number;
  mode?: string;
  autoLaunch?: boolean;
  proxyEnabled?: boolean;
  nodeName?: string;
}

export interface NativeSettings {
  mode?: string;
  autoLaunch?: boolean;
  proxyEnabled?: boolean;
}

interface ClashApi {
  httpProxyPort?: number;
  socks5ProxyPort?: number;
  getConfig(): Promise<ClashConfig>;
  getServers(): Promise<ProxyMap | false>;
  setProxy(group: string, name: string): Promise<boolean>;
  startProxy(): Promise<boolean>;
  closeProxy(): Promise<boolean>;
  updateConfig(settings: unknown): Promise<unknown>;
}

interface LumoxApi {
  getSettings(): Promise<NativeSettings>;
  setAutoLaunch(settings: { openAtLogin: boolean }): Promise<unknown>;
  watchTraffic?(on: boolean): Promise<unknown>;
  testDelay?(names: string[]): Promise<DelayEntry[]>;
}

// One reading of the shell's "lumox-traffic" event: bytes per second now,
// and the bytes of the connected session so far.
export interface TrafficReading {
  up: number;
  down: number;
  sessionUp: number;
  sessionDown: number;
}

interface ElectronModule {
  shell?: { openExternal?(url: string): unknown };
  remote?: { app?: { setLoginItemSettings?(settings: { openAtLogin: boolean }): unknown } };
}

declare global {
  interface Window {
    clash?: ClashApi;
    __lumox?: LumoxApi;
    require?: (id: string) => unknown;
    CryptoJS?: unknown;
  }
}

export class DesktopUnavailable extends Error {
  constructor() {
    super('desktop interface unavailable');
  }
}

function clash(): ClashApi {
  if (!window.clash) throw new DesktopUnavailable();
  return window.clash;
}

function electron(): ElectronModule | null {
  if (typeof window.require !== 'function') return null;
  try {
    return window.require('electron') as ElectronModule;
  } catch {
    return null;
  }
}

export const desktop = {
  available: () => Boolean(window.clash),
  getConfig: () => clash().getConfig(),
  getServers: () => clash().getServers(),
  setProxy: (group: string, name: string) => clash().setProxy(group, name),
  startProxy: () => clash().startProxy(),
  closeProxy: () => clash().closeProxy(),
  setMode: (mode: 'rule' | 'global' | 'direct') => clash().updateConfig({ mode }),
  // Downloads the subscription at `url` again and reloads the core with it.
  updateSubscription: (url: string) => clash().updateConfig(url),
  // Whether the shell streams the traffic (it sends "lumox-traffic" events
  // while watched, its window visible and the user connected).
  canWatchTraffic: () => typeof window.__lumox?.watchTraffic === 'function',
  watchTraffic: (on: boolean) => window.__lumox?.watchTraffic?.(on),
  // Whether the shell measures node delays (older shells do not).
  canTestDelay: () => typeof window.__lumox?.testDelay === 'function',
  // The core's delay test of these nodes, in their order.
  async testDelay(names: string[]): Promise<DelayEntry[]> {
    if (!window.__lumox?.testDelay) throw new DesktopUnavailable();
    const entries = await window.__lumox.testDelay(names);
    return Array.isArray(entries) ? entries : [];
  },
  async getSettings(): Promise<NativeSettings> {
    if (window.__lumox) return window.__lumox.getSettings();
    return clash().getConfig();
  },
  // Start at login the way the desktop shell's own app module does it.
  async setAutoLaunch(enabled: boolean): Promise<void> {
    const app = electron()?.remote?.app;
    if (app?.setLoginItemSettings) {
      await app.setLoginItemSettings({ openAtLogin: enabled });
      return;
    }
    if (!window.__lumox) throw new DesktopUnavailable();
    await window.__lumox.setAutoLaunch({ openAtLogin: enabled });
  },
};

// Opens a web address in the user's browser, never inside the app window.
export function openExternal(url: string): void {
  const shell = electron()?.shell;
  if (shell?.openExternal) {
    shell.openExternal(url);
    return;
  }
  window.open(url, '_blank', 'noopener');
}
