// After a connect fails because the chosen node is silent: the fastest node
// that answers, found by testing the main group's nodes, offered for one tap
// that selects it and connects.
import { desktop, type DelayEntry } from '../platform/desktop';
import { byLatency, sessionLatencies, stopLatencyTest, testLatencies } from './latency';
import { chooseNode, nodeList, nodeUnavailable, proxyEnabled, refreshNodes, toggleConnection } from './proxy';
import { signal } from './signal';

export interface OfferedNode {
  name: string;
  delay: number;
}

// Searching shows the best node found so far, which may already be taken.
export type NodeOffer =
  | { phase: 'searching'; best: OfferedNode | null }
  | { phase: 'found'; best: OfferedNode }
  | { phase: 'none' };

export const nodeOffer = signal<NodeOffer | null>(null);

let offerRun = 0;
let silentNode = '';

function endOffer(): void {
  offerRun += 1;
  if (nodeOffer.value?.phase === 'searching') stopLatencyTest();
  nodeOffer.value = null;
}

export async function offerFastestNode(): Promise<void> {
  if (!desktop.canTestDelay()) return;
  const run = ++offerRun;
  silentNode = '';
  nodeOffer.value = { phase: 'searching', best: null };
  if (!nodeList.value?.nodes.length) await refreshNodes();
  if (run !== offerRun) return;
  const list = nodeList.value;
  silentNode = list?.current ?? '';
  const others = byLatency((list?.nodes ?? []).filter((node) => node.name !== silentNode), sessionLatencies.value);
  // The silent node first, so that its row stops showing an old delay.
  const names = [...(silentNode ? [silentNode] : []), ...others.map((node) => node.name)];
  const found: { best: OfferedNode | null } = { best: null };
  const consider = (entries: DelayEntry[]) => {
    for (const entry of entries) {
      if (entry.name === silentNode || !(entry.delay > 0)) continue;
      if (!found.best || entry.delay < found.best.delay) found.best = { name: entry.name, delay: entry.delay };
    }
    if (run === offerRun && found.best) nodeOffer.value = { phase: 'searching', best: found.best };
  };
  try {
    await testLatencies(names, consider);
  } catch {
    // No core to test with: nothing can be offered.
  }
  if (run !== offerRun) return;
  nodeOffer.value = found.best ? { phase: 'found', best: found.best } : { phase: 'none' };
}

export async function takeOfferedNode(name: string): Promise<void> {
  endOffer();
  if (!(await chooseNode(name))) return;
  if (!proxyEnabled.value) await toggleConnection();
}

export function dismissNodeOffer(): void {
  endOffer();
}

// The offer ends once the proxy is on or another node is chosen.
export function installNodeOffer(): void {
  nodeUnavailable.subscribe(() => void offerFastestNode());
  proxyEnabled.subscribe((enabled) => {
    if (enabled && nodeOffer.value) endOffer();
  });
  nodeList.subscribe((list) => {
    if (nodeOffer.value && silentNode && list && list.current && list.current !== silentNode) endOffer();
  });
}
