// The proxy as the screens show it: connected or not, the routing mode, the
// node list and the native switches, kept in step with the desktop shell.
import { t } from '../i18n/locale';
import { api } from '../api/api';
import { desktop, type ClashConfig } from '../platform/desktop';
import { nodeListFrom, type NodeList } from './nodes';
import { isRefusal, subscriptionRefused } from '../api/planState';
import { signal } from './signal';
import { showToast } from './toast';

export type Busy = 'connecting' | 'disconnecting' | null;
export type Mode = 'rule' | 'global' | 'direct';
export const modes: Mode[] = ['rule', 'global', 'direct'];

export const proxyEnabled = signal(false);
export const proxyBusy = signal<Busy>(null);
// The mode the shell stored and applied; only ever set from its answers.
export const routingMode = signal<Mode>('rule');
// The mode being asked for while the shell applies it.
export const modeBusy = signal<Mode | null>(null);
export const autoLaunch = signal(false);
export const ports = signal({ http: 33210, socks: 33211 });
export const nodeList = signal<NodeList | null>(null);
export const nodesLoading = signal(false);
// The core died and could not be brought back: said on home until the user
// connects, picks a node or dismisses it.
export const connectionLost = signal(false);
// The remembered node left the subscription and the shell chose another.
export const nodeReplaced = signal<{ previous: string; name: string } | null>(null);

function modeFrom(value: unknown): Mode | null {
  return modes.find((mode) => mode === value) ?? null;
}

function modeOf(value: string): Mode {
  return modeFrom(value) ?? 'rule';
}
// Counts the connects that failed because the chosen node did not answer the
// shell's check, whoever asked for them (this screen or the shell itself).
export const nodeUnavailable = signal(0);

function applyConfig(config: ClashConfig | null | undefined): void {
  if (!config || typeof config !== 'object') return;
  if (typeof config.proxyEnabled === 'boolean' && !proxyBusy.value) proxyEnabled.value = config.proxyEnabled;
  if (typeof config.mode === 'string') routingMode.value = modeOf(config.mode);
  if (typeof config.autoLaunch === 'boolean') autoLaunch.value = config.autoLaunch;
  if (typeof config.httpProxyPort === 'number' || typeof config.socks5ProxyPort === 'number') {
    ports.value = {
      http: config.httpProxyPort ?? ports.value.http,
      socks: config.socks5ProxyPort ?? ports.value.socks,
    };
  }
}

export async function refreshConfig(): Promise<void> {
  if (!desktop.available()) return;
  try {
    applyConfig(await desktop.getConfig());
  } catch {
    // The next refresh tries again; the screen keeps what it shows.
  }
}

export async function refreshSettings(): Promise<void> {
  if (!desktop.available()) return;
  try {
    applyConfig(await desktop.getSettings());
  } catch {
    // As above.
  }
}

export async function refreshNodes(): Promise<void> {
  if (!desktop.available()) return;
  nodesLoading.value = true;
  try {
    nodeList.value = nodeListFrom(await desktop.getServers());
  } catch {
    if (!nodeList.value) nodeList.value = nodeListFrom(null);
  } finally {
    nodesLoading.value = false;
  }
}

// The refresh of the route page: the subscription downloaded again (so the
// provider's latest nodes are in the core), then the node list read anew.
export async function refreshSubscription(): Promise<void> {
  if (!desktop.available() || nodesLoading.value) return;
  nodesLoading.value = true;
  try {
    const { subscribe_url: url } = await api.subscription();
    if (url) {
      await desktop.updateSubscription(url);
      subscriptionRefused.value = false;
    }
  } catch (error) {
    if (isRefusal(error)) subscriptionRefused.value = true;
    showToast(failureText(error));
  } finally {
    nodesLoading.value = false;
  }
  await refreshNodes();
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error || '');
}

export function failureText(error: unknown): string {
  const message = messageOf(error);
  if (message.includes('NODE_UNAVAILABLE')) return t('nodeUnavailable');
  return message || t('connectFailed');
}

export async function toggleConnection(): Promise<void> {
  if (proxyBusy.value) return;
  const connecting = !proxyEnabled.value;
  connectionLost.value = false;
  proxyBusy.value = connecting ? 'connecting' : 'disconnecting';
  try {
    if (connecting) await desktop.startProxy();
    else await desktop.closeProxy();
    proxyEnabled.value = connecting;
    showToast(t(connecting ? 'statusOn' : 'statusOff'));
  } catch (error) {
    showToast(failureText(error));
    if (messageOf(error).includes('NODE_UNAVAILABLE')) nodeUnavailable.value += 1;
  } finally {
    proxyBusy.value = null;
  }
  void refreshNodes();
}

export async function chooseNode(name: string): Promise<boolean> {
  const list = nodeList.value;
  if (!list) return false;
  connectionLost.value = false;
  nodeReplaced.value = null;
  const previous = list.current;
  nodeList.value = { ...list, current: name };
  try {
    const selected = await desktop.setProxy(list.group, name);
    if (selected === false) throw new Error('');
    return true;
  } catch (error) {
    nodeList.value = { ...nodeList.value!, current: previous };
    showToast(failureText(error));
    return false;
  }
}

// Asks the shell for `mode`; what is shown afterwards is the mode the shell
// then reports as stored, also when it refused.
export async function setMode(mode: Mode): Promise<void> {
  if (modeBusy.value || mode === routingMode.value) return;
  modeBusy.value = mode;
  try {
    await desktop.setMode(mode);
  } catch (error) {
    showToast(failureText(error));
  } finally {
    await refreshConfig();
    modeBusy.value = null;
  }
}

export async function setAutoLaunch(enabled: boolean): Promise<void> {
  autoLaunch.value = enabled;
  try {
    await desktop.setAutoLaunch(enabled);
  } catch (error) {
    autoLaunch.value = !enabled;
    showToast(failureText(error));
  }
}

let watchUntil = 0;
let watchTimer = 0;

// The shell may answer a tap on the connect button itself; follow its
// outcome by asking for the state until it changes or a while has passed.
function watchConnectionFor(milliseconds: number): void {
  watchUntil = Date.now() + milliseconds;
  if (watchTimer) return;
  const startedAs = proxyEnabled.value;
  const tick = async () => {
    await refreshConfig();
    if (proxyEnabled.value !== startedAs || Date.now() > watchUntil) {
      watchTimer = 0;
      return;
    }
    watchTimer = window.setTimeout(tick, 400);
  };
  watchTimer = window.setTimeout(tick, 400);
}

export function installProxyStateSync(): void {
  // Home keeps lasting notes of the shell's reports (StateNotes): the page
  // script need not toast them as well.
  document.documentElement.setAttribute('data-lumox-state-notes', '');
  window.addEventListener(
    'click',
    (event) => {
      const target = event.target as Element | null;
      // Seen before the shell's page script, which may take the tap itself
      // (the connect button, a node row here or in its own picker).
      if (target?.closest?.('[data-connect-button]')) {
        connectionLost.value = false;
        watchConnectionFor(15000);
      } else if (target?.closest?.('.node-row, [data-native-proxy-name]')) {
        connectionLost.value = false;
        nodeReplaced.value = null;
      }
    },
    true,
  );
  // The native side tells the page when the core died (and the system proxy
  // was cleared), when it came back by itself, and when a connect it ran
  // found the chosen node silent.
  window.addEventListener('lumox-proxy-state', (event) => {
    const detail = (event as CustomEvent<{ proxyEnabled?: boolean; reason?: string }>).detail || {};
    if (typeof detail.proxyEnabled !== 'boolean') return;
    proxyBusy.value = null;
    proxyEnabled.value = detail.proxyEnabled;
    if (detail.reason === 'core-stopped') connectionLost.value = true;
    else if (detail.proxyEnabled) connectionLost.value = false;
    if (detail.reason === 'node-unavailable') nodeUnavailable.value += 1;
    // The desktop's page script shows its own toast for these; a second
    // toast from us would only repeat it.
    if ((window.clash as { __nativeBridge?: boolean } | undefined)?.__nativeBridge) return;
    if (detail.reason === 'core-restarted') showToast(t('coreRestarted'));
  });
  window.addEventListener('lumox-node-replaced', (event) => {
    const detail = (event as CustomEvent<{ previous?: string; name?: string }>).detail || {};
    if (typeof detail.name !== 'string' || !detail.name) return;
    nodeReplaced.value = { previous: String(detail.previous ?? ''), name: detail.name };
    void refreshNodes();
  });
  // The shell's page script reports the stored mode after every change, its
  // own settings grid's included.
  window.addEventListener('lumox-mode-state', (event) => {
    const mode = (event as CustomEvent<{ mode?: string }>).detail?.mode;
    if (typeof mode === 'string') routingMode.value = modeOf(mode);
  });
  // The tray changed the mode or the node through the shell's own commands.
  window.addEventListener('lumox-mode', (event) => {
    const mode = modeFrom((event as CustomEvent<{ mode?: string }>).detail?.mode);
    if (mode) routingMode.value = mode;
  });
  window.addEventListener('lumox-node', (event) => {
    const name = (event as CustomEvent<{ name?: string }>).detail?.name;
    const list = nodeList.value;
    if (typeof name !== 'string' || !list) return;
    if (list.nodes.some((node) => node.name === name)) nodeList.value = { ...list, current: name };
    void refreshNodes();
  });
  window.addEventListener('focus', () => void refreshConfig());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') void refreshConfig();
  });
}
