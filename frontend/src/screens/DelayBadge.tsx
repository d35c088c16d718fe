import { t } from '../i18n/locale';

// A node's last delay: green when fast, amber when slow, red on time-out.
export function DelayBadge({ delay }: { delay: number | null }) {
  if (delay === null) return <span class="delay is-unknown">{t('delayUnknown')}</span>;
  if (delay === 0) return <span class="delay is-bad">{t('delayTimeout')}</span>;
  const grade = delay < 200 ? 'is-good' : delay < 500 ? 'is-fair' : 'is-bad';
  return <span class={`delay ${grade}`}>{`${delay} ms`}</span>;
}
