// Node latencies measured in this session: the core's delay test of each
// node, asked of the desktop shell a batch of names per call (the shell tests
// a few at a time), kept while the app runs and shown wherever a node is.
import { desktop, type DelayEntry } from '../platform/desktop';
import type { NodeInfo } from './nodes';
import { signal } from './signal';

export type Latency =
  | { kind: 'ms'; delay: number }
  | { kind: 'timeout' }
  | { kind: 'error' }
  | { kind: 'testing' }
  | { kind: 'untested' };

// By node name: what this session measured, or is measuring.
export const sessionLatencies = signal<Record<string, Latency>>({});
// The test under way: how many of its nodes have their answer.
export const latencyProgress = signal<{ done: number; total: number } | null>(null);
// Whether the route page lists the fastest nodes first.
export const sortedByLatency = signal(false);

// Names per call: enough to keep the shell's few parallel tests busy, few
// enough that the rows fill in as the answers come.
const BATCH = 24;

// What a row shows: this session's own test first, else the core's last one.
export function latencyOf(node: NodeInfo, session: Record<string, Latency>): Latency {
  const own = session[node.name];
  if (own) return own;
  if (node.delay === null) return { kind: 'untested' };
  return node.delay > 0 ? { kind: 'ms', delay: node.delay } : { kind: 'timeout' };
}

export function isDead(latency: Latency): boolean {
  return latency.kind === 'timeout' || latency.kind === 'error';
}

function latencyFromEntry(entry: DelayEntry): Latency {
  if (typeof entry.delay === 'number' && entry.delay > 0) return { kind: 'ms', delay: entry.delay };
  return { kind: entry.failure === 'timeout' ? 'timeout' : 'error' };
}

// Fastest first; nodes without a measurement next; dead nodes last. Ties
// keep the list's order.
export function byLatency(nodes: NodeInfo[], session: Record<string, Latency>): NodeInfo[] {
  const rank = (node: NodeInfo) => {
    const latency = latencyOf(node, session);
    if (latency.kind === 'ms') return latency.delay;
    return isDead(latency) ? Number.MAX_SAFE_INTEGER : Number.MAX_SAFE_INTEGER - 1;
  };
  return nodes
    .map((node, index) => ({ node, index, rank: rank(node) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((entry) => entry.node);
}

let currentRun = 0;

// Ends the test under way once its batch in flight has answered.
export function stopLatencyTest(): void {
  currentRun += 1;
  latencyProgress.value = null;
}

// Tests `names`, a batch at a time, replacing a test under way. `onBatch`
// sees the answers of each batch. Resolves true once every name has its
// answer, false when the test was stopped or replaced; rejects when the
// shell could not test (no core runs), leaving the rows as they were.
export async function testLatencies(names: string[], onBatch?: (entries: DelayEntry[]) => void): Promise<boolean> {
  const run = ++currentRun;
  latencyProgress.value = { done: 0, total: names.length };
  for (let start = 0; start < names.length; start += BATCH) {
    if (run !== currentRun) return false;
    const batch = names.slice(start, start + BATCH);
    const before = sessionLatencies.value;
    const testing = { ...before };
    for (const name of batch) testing[name] = { kind: 'testing' };
    sessionLatencies.value = testing;
    let entries: DelayEntry[];
    try {
      entries = await desktop.testDelay(batch);
    } catch (error) {
      const restored = { ...sessionLatencies.value };
      for (const name of batch) {
        if (before[name]) restored[name] = before[name];
        else delete restored[name];
      }
      sessionLatencies.value = restored;
      if (run === currentRun) latencyProgress.value = null;
      throw error;
    }
    // Answers count even when the test was stopped meanwhile: they are real.
    const measured = { ...sessionLatencies.value };
    for (const entry of entries) if (entry && typeof entry.name === 'string') measured[entry.name] = latencyFromEntry(entry);
    // A name the shell left out has no answer; it shows what it showed before.
    for (const name of batch) {
      if (measured[name]?.kind !== 'testing') continue;
      if (before[name]) measured[name] = before[name];
      else delete measured[name];
    }
    sessionLatencies.value = measured;
    onBatch?.(entries);
    if (run !== currentRun) return false;
    latencyProgress.value = { done: Math.min(names.length, start + batch.length), total: names.length };
  }
  if (run !== currentRun) return false;
  latencyProgress.value = null;
  return true;
}
