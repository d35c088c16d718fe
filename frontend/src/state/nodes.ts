// The node list of the core's proxy map: the members of the main selector
// group, with each node's last measured delay.
import type { ProxyEntry, ProxyMap } from '../platform/desktop';

export interface NodeInfo {
  name: string;
  // Milliseconds; 0 when the last test timed out; null when never tested.
  delay: number | null;
}

export interface NodeList {
  group: string;
  nodes: NodeInfo[];
  current: string;
}

// The main group: the shell's "SELECT", the service's group, "Proxy", "🚀 节点选择",
// the first selector GLOBAL lists (a panel that names its main group after its
// site lists it first) and GLOBAL last: in rule mode the core routes through
// the subscription's groups, not through GLOBAL.
function preferredGroups(map: ProxyMap): string[] {
  const listed = (map.GLOBAL?.all || []).find((name) => typeof name === 'string' && isSelector(map[name]));
  return ['SELECT', 'Lumox', 'Proxy', '🚀 节点选择', ...(listed ? [listed] : []), 'GLOBAL'];
}
const groupTypes = new Set(['selector', 'urltest', 'fallback', 'loadbalance', 'relay']);
// Entries a subscription lists among its nodes that are not nodes: the
// built-in outbounds, and the notices about traffic and expiry.
const pseudoNode =
  /^(DIRECT|REJECT|REJECT-DROP|PASS|COMPATIBLE)$|^(剩余流量|剩餘流量|距离下次重置|距離下次重置|下次重置|套餐到期|Remaining Traffic|Next Reset|Plan Expires|Expires)/i;

function isSelector(entry: ProxyEntry | undefined): entry is ProxyEntry & { all: string[] } {
  return Boolean(entry && (entry.type || '').toLowerCase() === 'selector' && Array.isArray(entry.all) && entry.all.length);
}

function lastDelay(entry: ProxyEntry | undefined): number | null {
  const history = entry?.history;
  if (!Array.isArray(history) || history.length === 0) return null;
  const delay = history[history.length - 1]?.delay;
  return typeof delay === 'number' && delay >= 0 ? delay : null;
}

export function nodeListFrom(map: ProxyMap | false | null | undefined): NodeList {
  if (!map || typeof map !== 'object') return { group: 'SELECT', nodes: [], current: '' };
  let key = preferredGroups(map).find((name) => isSelector(map[name]));
  if (!key) key = Object.keys(map).find((name) => isSelector(map[name]));
  if (!key) return { group: 'SELECT', nodes: [], current: '' };
  const group = map[key] as ProxyEntry & { all: string[] };
  // "SELECT" may be the shell's copy of the real group under another name:
  // select in the group it copies, so the core is asked once.
  let selectGroup = key;
  if (key === 'SELECT') {
    const original = Object.keys(map).find(
      (name) => name !== 'SELECT' && isSelector(map[name]) && map[name].all!.join('\n') === group.all.join('\n'),
    );
    if (original) selectGroup = original;
  }
  const nodes: NodeInfo[] = [];
  for (const name of group.all) {
    if (typeof name !== 'string' || !name.trim() || pseudoNode.test(name.trim())) continue;
    const entry = map[name];
    if (entry && groupTypes.has((entry.type || '').toLowerCase())) continue;
    nodes.push({ name, delay: lastDelay(entry) });
  }
  const current = nodes.some((node) => node.name === group.now) ? group.now! : '';
  return { group: selectGroup, nodes, current };
}
