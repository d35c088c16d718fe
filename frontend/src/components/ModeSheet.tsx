// The sheet of the three routing modes: the stored one is checked; a choice
// stays marked as pending until the shell has applied it, then the sheet closes.
import { useEffect } from 'preact/hooks';
import { t } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import { closeModeSheet, modeSheetOpen } from '../state/modeSheet';
import { modeBusy, modes, routingMode, setMode, type Mode } from '../state/proxy';
import { useValue } from '../state/signal';
import { Icon, type IconName } from './Icon';

export const modeTexts: Record<Mode, { title: TextKey; hint: TextKey; icon: IconName }> = {
  rule: { title: 'ruleMode', hint: 'ruleModeHint', icon: 'modeRule' },
  global: { title: 'globalMode', hint: 'globalModeHint', icon: 'globe' },
  direct: { title: 'directMode', hint: 'directModeHint', icon: 'modeDirect' },
};

export function ModeSheet() {
  const open = useValue(modeSheetOpen);
  const mode = useValue(routingMode);
  const busy = useValue(modeBusy);
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeModeSheet();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);
  if (!open) return null;

  const choose = async (next: Mode) => {
    if (busy) return;
    await setMode(next);
    closeModeSheet();
  };
  return (
    <div class="sheet-backdrop" data-mode-sheet onClick={closeModeSheet}>
      <div class="sheet" role="dialog" aria-modal="true" aria-label={t('proxyMode')} onClick={(event) => event.stopPropagation()}>
        <header class="sheet-head">
          <h2 class="sheet-title">{t('proxyMode')}</h2>
          <button type="button" class="icon-button" aria-label={t('close')} title={t('close')} onClick={closeModeSheet}>
            <Icon name="close" size={18} />
          </button>
        </header>
        <div class="mode-choices" role="radiogroup" aria-label={t('proxyMode')}>
          {modes.map((choice) => {
            const texts = modeTexts[choice];
            const checked = choice === mode;
            const pending = choice === busy;
            return (
              <button
                type="button"
                role="radio"
                aria-checked={checked ? 'true' : 'false'}
                aria-busy={pending ? 'true' : undefined}
                class={`mode-choice${checked ? ' is-checked' : ''}${pending ? ' is-pending' : ''}`}
                data-mode={choice}
                disabled={Boolean(busy) && !pending}
                onClick={() => void choose(choice)}
              >
                <span class="node-card-icon" aria-hidden="true">
                  <Icon name={texts.icon} size={20} />
                </span>
                <span class="node-card-text">
                  <span class="mode-title">{t(texts.title)}</span>
                  <span class="mode-hint">{t(texts.hint)}</span>
                </span>
                <span class="mode-choice-check" aria-hidden="true">
                  {checked && <Icon name="check" size={18} />}
                </span>
              </button>
            );
          })}
        </div>
      </div>
    </div>
  );
}
