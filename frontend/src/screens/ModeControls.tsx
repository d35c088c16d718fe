// The routing mode where home and the route page show it: the stored mode,
// and a tap opens the sheet of all three. Both show the mode's full name,
// the label the shell writes over any mode name it finds on screen.
import { Icon } from '../components/Icon';
import { modeTexts } from '../components/ModeSheet';
import { t } from '../i18n/locale';
import { openModeSheet } from '../state/modeSheet';
import { routingMode } from '../state/proxy';
import { useValue } from '../state/signal';

export function ModeCard() {
  const texts = modeTexts[useValue(routingMode)];
  return (
    <button type="button" class="card mode-row" data-mode-card aria-haspopup="dialog" onClick={openModeSheet}>
      <span class="node-card-icon" aria-hidden="true">
        <Icon name={texts.icon} size={20} />
      </span>
      <span class="node-card-text">
        <span class="mode-title">{t(texts.title)}</span>
        <span class="mode-hint">{t(texts.hint)}</span>
      </span>
      <Icon name="chevronRight" size={18} class="muted" />
    </button>
  );
}

export function ModeChip() {
  const texts = modeTexts[useValue(routingMode)];
  return (
    <button type="button" class="compact-mode" data-mode-chip aria-haspopup="dialog" aria-label={t('proxyMode')} onClick={openModeSheet}>
      <span>{t(texts.title)}</span>
      <Icon name="chevronDown" size={16} />
    </button>
  );
}
