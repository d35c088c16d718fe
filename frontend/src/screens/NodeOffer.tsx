import { Icon } from '../components/Icon';
import { t } from '../i18n/locale';
import { latencyProgress } from '../state/latency';
import { dismissNodeOffer, nodeOffer, offerFastestNode, takeOfferedNode } from '../state/nodeOffer';
import { useValue } from '../state/signal';

// Shown after a connect failed at the chosen node: the fastest node that
// answers, one tap away (selected, then connected).
export function NodeOffer() {
  const offer = useValue(nodeOffer);
  const progress = useValue(latencyProgress);
  if (!offer) return null;
  const best = offer.phase === 'none' ? null : offer.best;
  return (
    <section class="card node-offer" data-node-offer aria-live="polite">
      <div class="node-offer-head">
        <Icon name="info" size={18} class="node-offer-icon" />
        <span class="node-offer-title">{t('offerTitle')}</span>
        <button class="search-clear" type="button" aria-label={t('close')} title={t('close')} onClick={dismissNodeOffer}>
          <Icon name="close" size={16} />
        </button>
      </div>
      {best && (
        <button
          type="button"
          class="button button-primary button-block node-offer-use"
          data-offer-use
          onClick={() => void takeOfferedNode(best.name)}
        >
          <span class="node-offer-use-text">{t('offerUse', { name: best.name, ms: best.delay })}</span>
        </button>
      )}
      {offer.phase === 'searching' && (
        <p class="node-offer-note">
          <span class="spinner is-small" aria-hidden="true" />
          {progress && best ? t('testProgress', { done: progress.done, total: progress.total }) : t('offerSearching')}
        </p>
      )}
      {offer.phase === 'none' && (
        <div class="node-offer-none">
          <p class="node-offer-note">{t('offerNone')}</p>
          <button class="button button-secondary button-small" type="button" onClick={() => void offerFastestNode()}>
            {t('retry')}
          </button>
        </div>
      )}
    </section>
  );
}
