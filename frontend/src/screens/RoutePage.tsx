import { useEffect, useMemo, useState } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { VirtualList } from '../components/VirtualList';
import { t } from '../i18n/locale';
import { desktop } from '../platform/desktop';
import {
  byLatency,
  isDead,
  latencyOf,
  latencyProgress,
  sessionLatencies,
  sortedByLatency,
  stopLatencyTest,
  testLatencies,
} from '../state/latency';
import type { NodeInfo } from '../state/nodes';
import {
  chooseNode,
  failureText,
  nodeList,
  nodesLoading,
  refreshNodes,
  refreshSubscription,
} from '../state/proxy';
import { goBack } from '../state/router';
import { useValue } from '../state/signal';
import { showToast } from '../state/toast';
import { LatencyBadge } from './DelayBadge';
import { ModeChip } from './ModeControls';
import { StaleNote } from './StaleNote';

const ROW_HEIGHT = 52;

// Tests the listed nodes, or stops the test under way.
function LatencyTestButton({ names }: { names: string[] }) {
  const progress = useValue(latencyProgress);
  if (!desktop.canTestDelay()) return null;
  const label = t(progress ? 'stopTest' : 'testLatency');
  const run = () => {
    if (progress) {
      stopLatencyTest();
      return;
    }
    testLatencies(names).catch((error) => showToast(failureText(error)));
  };
  return (
    <button
      class={progress ? 'icon-button is-active' : 'icon-button'}
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={Boolean(progress)}
      data-latency-test
      disabled={!progress && names.length === 0}
      onClick={run}
    >
      <Icon name={progress ? 'stop' : 'gauge'} size={20} />
    </button>
  );
}

function SortToggle() {
  const sorted = useValue(sortedByLatency);
  return (
    <button
      type="button"
      class={sorted ? 'sort-toggle is-on' : 'sort-toggle'}
      aria-pressed={sorted}
      data-sort-by-latency
      onClick={() => {
        sortedByLatency.value = !sorted;
      }}
    >
      <Icon name="sort" size={14} />
      {t('sortByLatency')}
    </button>
  );
}

export function RoutePage() {
  const list = useValue(nodeList);
  const loading = useValue(nodesLoading);
  const session = useValue(sessionLatencies);
  const progress = useValue(latencyProgress);
  const sorted = useValue(sortedByLatency);
  const [query, setQuery] = useState('');

  useEffect(() => {
    void refreshNodes();
  }, []);

  const nodes = list?.nodes ?? [];
  const matching = useMemo(() => {
    const needle = query.trim().toLowerCase();
    if (!needle) return nodes;
    return nodes.filter((node) => node.name.toLowerCase().includes(needle));
  }, [nodes, query]);
  const visible = useMemo(() => (sorted ? byLatency(matching, session) : matching), [matching, sorted, session]);
  const matchingNames = useMemo(() => matching.map((node) => node.name), [matching]);
  // Sorted, the list starts at the fastest node; in its own order, at the current one.
  const currentIndex = list && !sorted ? visible.findIndex((node) => node.name === list.current) : -1;

  const choose = async (node: NodeInfo) => {
    if (await chooseNode(node.name)) goBack('home');
  };

  return (
    <div class="screen route-page">
      <header class="topbar">
        <button class="icon-button" type="button" aria-label={t('back')} title={t('back')} onClick={() => goBack('home')}>
          <Icon name="chevronLeft" size={22} />
        </button>
        <div class="route-heading">
          <h1 class="topbar-title">{t('routeTitle')}</h1>
          <p class="route-subtitle">{t('routeSubtitle')}</p>
        </div>
        <ModeChip />
      </header>
      <div class="route-tools">
        <label class="search">
          <Icon name="search" size={18} class="muted" />
          <input
            type="search"
            class="search-input"
            placeholder={t('searchNodes')}
            aria-label={t('searchNodes')}
            value={query}
            onInput={(event) => setQuery((event.target as HTMLInputElement).value)}
          />
          {query && (
            <button class="search-clear" type="button" aria-label={t('clearSearch')} onClick={() => setQuery('')}>
              <Icon name="close" size={16} />
            </button>
          )}
        </label>
        <LatencyTestButton names={matchingNames} />
        <button
          class={loading ? 'icon-button is-spinning' : 'icon-button'}
          type="button"
          aria-label={t(loading ? 'refreshing' : 'refresh')}
          title={t(loading ? 'refreshing' : 'refresh')}
          disabled={loading}
          onClick={() => void refreshSubscription()}
        >
          <Icon name="refresh" size={20} />
        </button>
      </div>
      <StaleNote />
      <div class="route-meta">
        <p class="route-count">{t('nodeCount', { n: visible.length })}</p>
        {progress && (
          <p class="route-progress" aria-live="polite">
            {t('testProgress', { done: progress.done, total: progress.total })}
          </p>
        )}
        <SortToggle />
      </div>
      {visible.length === 0 ? (
        <div class="state state-empty">{loading && !list ? t('loading') : nodes.length ? t('noMatch') : t('noNodes')}</div>
      ) : (
        <VirtualList
          key={sorted ? 'by-latency' : 'listed'}
          class="node-list"
          items={visible}
          rowHeight={ROW_HEIGHT}
          rowKey={(node) => node.name}
          scrollToIndex={currentIndex}
          renderRow={(node) => {
            const selected = node.name === list?.current;
            const latency = latencyOf(node, session);
            const classes = ['node-row', selected && 'is-selected', isDead(latency) && 'is-dead'].filter(Boolean).join(' ');
            return (
              <button
                type="button"
                class={classes}
                aria-current={selected ? 'true' : undefined}
                onClick={() => void choose(node)}
              >
                <span class="node-row-name">{node.name}</span>
                <LatencyBadge latency={latency} />
                <span class="node-row-check" aria-hidden="true">
                  {selected && <Icon name="check" size={18} />}
                </span>
              </button>
            );
          }}
        />
      )}
    </div>
  );
}
