import { Icon } from '../components/Icon';
import { t } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import type { Subscription } from '../api/api';
import { planProblem, subscriptionRefused } from '../api/planState';
import { navigate } from '../state/router';
import { useValue } from '../state/signal';

// A lasting notice on home while the account cannot use the service: no
// plan, a plan past its end, or a subscription download the provider
// refused. It stays until the cause is gone and leads to the plans.
export function PlanBanner({ subscription }: { subscription: Subscription | undefined }) {
  const refused = useValue(subscriptionRefused);
  const problem = planProblem(subscription);
  if (!problem && !refused) return null;
  const text: TextKey = problem === 'noPlan' ? 'noPlanBanner' : problem === 'expired' ? 'planExpiredBanner' : 'refusedBanner';
  const action: TextKey = problem === 'noPlan' ? 'buyPlan' : 'renew';
  return (
    <section class="plan-banner" role="alert" data-plan-banner={problem ?? 'refused'}>
      <Icon name="info" size={18} class="plan-banner-icon" />
      <span class="plan-banner-text">{t(text)}</span>
      <button class="button button-primary button-small" type="button" onClick={() => navigate('plans')}>
        {t(action)}
      </button>
    </section>
  );
}
