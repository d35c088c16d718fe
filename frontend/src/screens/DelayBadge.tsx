import { t } from '../i18n/locale';
import { latencyOf, sessionLatencies, type Latency } from '../state/latency';
import type { NodeInfo } from '../state/nodes';
import { useValue } from '../state/signal';

// A node's latency: green when fast, amber when slow, red when the node did
// not answer (time-out or no response at all).
export function LatencyBadge({ latency }: { latency: Latency }) {
  switch (latency.kind) {
    case 'untested':
      return <span class="delay is-unknown">{t('delayUnknown')}</span>;
    case 'testing':
      return <span class="delay is-testing">{t('delayTesting')}</span>;
    case 'timeout':
      return <span class="delay is-bad is-dead">{t('delayTimeout')}</span>;
    case 'error':
      return <span class="delay is-bad is-dead">{t('delayNoResponse')}</span>;
    case 'ms': {
      const grade = latency.delay < 200 ? 'is-good' : latency.delay < 500 ? 'is-fair' : 'is-bad';
      return <span class={`delay ${grade}`}>{`${latency.delay} ms`}</span>;
    }
  }
}

// The badge of one node, following this session's tests.
export function NodeDelay({ node }: { node: NodeInfo }) {
  const session = useValue(sessionLatencies);
  return <LatencyBadge latency={latencyOf(node, session)} />;
}
