import { useEffect, useMemo, useState } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { VirtualList } from '../components/VirtualList';
import { t } from '../i18n/locale';
import type { NodeInfo } from '../lib/nodes';
import {
  chooseNode,
  nodeList,
  nodesLoading,
  refreshNodes,
  refreshSubscription,
} from '../lib/proxy';
import { goBack } from '../lib/router';
import { useValue } from '../lib/signal';
import { DelayBadge } from './DelayBadge';
import { ModeChip } from './ModeControls';
import { StaleNote } from './StaleNote';

const ROW_HEIGHT = 52;

export function RoutePage() {
  const list = useValue(nodeList);
  const loading = useValue(nodesLoading);
  const [query, setQuery] = useState('');

  useEffect(() => {
    void refreshNodes();
  }, []);

  const nodes = list?.nodes ?? [];
  const visible = useMemo(() => {
    const needle = query.trim().toLowerCase();
    if (!needle) return nodes;
    return nodes.filter((node) => node.name.toLowerCase().includes(needle));
  }, [nodes, query]);
  const currentIndex = list ? visible.findIndex((node) => node.name === list.current) : -1;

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
      <p class="route-count">{t('nodeCount', { n: visible.length })}</p>
      {visible.length === 0 ? (
        <div class="state state-empty">{loading && !list ? t('loading') : nodes.length ? t('noMatch') : t('noNodes')}</div>
      ) : (
        <VirtualList
          class="node-list"
          items={visible}
          rowHeight={ROW_HEIGHT}
          rowKey={(node) => node.name}
          scrollToIndex={currentIndex}
          renderRow={(node) => {
            const selected = node.name === list?.current;
            return (
              <button
                type="button"
                class={selected ? 'node-row is-selected' : 'node-row'}
                aria-current={selected ? 'true' : undefined}
                onClick={() => void choose(node)}
              >
                <span class="node-row-name">{node.name}</span>
                <DelayBadge delay={node.delay} />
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
