// Lasting notes on home about what the shell did without being asked: the
// connection was lost for good, or the chosen node left the subscription.
// Each stays until the user acts on it or dismisses it.
import { Icon } from '../components/Icon';
import { t } from '../i18n/locale';
import { connectionLost, nodeReplaced } from '../state/proxy';
import { useValue } from '../state/signal';

function Note({ kind, title, hint, onDismiss }: { kind: string; title: string; hint?: string; onDismiss: () => void }) {
  return (
    <section class={`state-note is-${kind}`} role="status" data-state-note={kind}>
      <Icon name="info" size={18} class="state-note-icon" />
      <span class="state-note-text">
        <strong>{title}</strong>
        {hint && <span>{hint}</span>}
      </span>
      <button type="button" class="icon-button state-note-close" aria-label={t('dismiss')} title={t('dismiss')} onClick={onDismiss}>
        <Icon name="close" size={16} />
      </button>
    </section>
  );
}

export function StateNotes() {
  const lost = useValue(connectionLost);
  const replaced = useValue(nodeReplaced);
  return (
    <>
      {lost && (
        <Note kind="connection-lost" title={t('coreStopped')} hint={t('connectionLostHint')} onDismiss={() => (connectionLost.value = false)} />
      )}
      {replaced && (
        <Note kind="node-replaced" title={t('nodeReplaced', replaced)} onDismiss={() => (nodeReplaced.value = null)} />
      )}
    </>
  );
}
