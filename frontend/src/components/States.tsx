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
