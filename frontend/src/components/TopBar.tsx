import type { ComponentChildren } from 'preact';
import { t } from '../i18n/locale';
import { goBack, type Route } from '../state/router';
import { Icon } from './Icon';

export function TopBar({ title, back, actions }: { title: string; back?: Route; actions?: ComponentChildren }) {
  return (
    <header class="topbar">
      {back ? (
        <button class="icon-button" type="button" aria-label={t('back')} title={t('back')} onClick={() => goBack(back)}>
          <Icon name="chevronLeft" size={22} />
        </button>
      ) : (
        <span class="topbar-spacer" />
      )}
      <h1 class="topbar-title">{title}</h1>
      <div class="topbar-actions">{actions}</div>
    </header>
  );
}
