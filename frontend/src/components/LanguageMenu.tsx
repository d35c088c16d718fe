import { useEffect, useRef, useState } from 'preact/hooks';
import { language, setLanguage, t } from '../i18n/locale';
import { languages } from '../i18n/strings';
import { useValue } from '../state/signal';
import { Icon } from './Icon';

export function LanguageMenu() {
  const current = useValue(language);
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (event: Event) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', close);
    return () => document.removeEventListener('pointerdown', close);
  }, [open]);

  const name = languages.find((entry) => entry.code === current)?.name ?? '';
  return (
    <div class="language-menu" ref={root}>
      <button
        class="chip"
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={t('language')}
        data-language-button
        onClick={() => setOpen(!open)}
      >
        <Icon name="globe" size={16} />
        <span>{name}</span>
      </button>
      {open && (
        <ul class="menu" role="listbox" aria-label={t('language')}>
          {languages.map((entry) => (
            <li key={entry.code}>
              <button
                type="button"
                role="option"
                aria-selected={entry.code === current}
                class={entry.code === current ? 'menu-item is-selected' : 'menu-item'}
                data-language={entry.code}
                onClick={() => {
                  setLanguage(entry.code);
                  setOpen(false);
                }}
              >
                <span>{entry.name}</span>
                {entry.code === current && <Icon name="check" size={16} />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
