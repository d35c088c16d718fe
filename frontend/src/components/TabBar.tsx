import { t } from '../i18n/locale';
import { navigate, type Route } from '../state/router';
import { Icon, type IconName } from './Icon';

const tabs: { route: Route; icon: IconName; label: 'tabHome' | 'tabPlans' | 'tabMe' }[] = [
  { route: 'home', icon: 'home', label: 'tabHome' },
  { route: 'plans', icon: 'plans', label: 'tabPlans' },
  { route: 'me', icon: 'me', label: 'tabMe' },
];

export function TabBar({ active }: { active: Route }) {
  return (
    <nav class="tabbar">
      {tabs.map((tab) => (
        <a
          key={tab.route}
          href={`#/${tab.route}`}
          class={tab.route === active ? 'tab is-active' : 'tab'}
          aria-current={tab.route === active ? 'page' : undefined}
          onClick={(event) => {
            event.preventDefault();
            navigate(tab.route, { replace: true });
          }}
        >
          <Icon name={tab.icon} size={22} />
          <span>{t(tab.label)}</span>
        </a>
      ))}
    </nav>
  );
}
