import type { ComponentChildren } from 'preact';
import { t } from '../i18n/locale';
import { Icon } from './Icon';

export function Loading() {
  return (
    <div class="state">
      <span class="spinner" aria-hidden="true" />
      <span>{t('loading')}</span>
    </div>
  );
}

export function Failure({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div class="state">
      <Icon name="info" size={28} />
      <span>{message || t('loadFailed')}</span>
      <button class="button button-secondary" type="button" onClick={onRetry}>
        {t('retry')}
      </button>
    </div>
  );
}

export function Empty({ text }: { text: string }) {
  return <div class="state state-empty">{text}</div>;
}

// A screen's list from the panel in its three states before the list itself:
// loading (nothing shown yet), failed (with a retry), and empty. An answer
// already shown stays while it is asked again.
export function RemoteList<T>({
  remote,
  items,
  empty,
  children,
}: {
  remote: { data: unknown; loading: boolean; error: string; reload: () => void };
  items: T[] | undefined;
  empty: string;
  children: (items: T[]) => ComponentChildren;
}) {
  if (!remote.data && remote.loading) return <Loading />;
  if (!remote.data || !items) return <Failure message={remote.error} onRetry={remote.reload} />;
  if (items.length === 0) return <Empty text={empty} />;
  return <>{children(items)}</>;
}
