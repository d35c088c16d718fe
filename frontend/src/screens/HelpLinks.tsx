import { t } from '../i18n/locale';
import { copyDiagnostics, diagnosticsOffered, openLogFolder } from '../platform/diagnostics';

// Two quiet buttons under the account grid for a support request; only where
// the desktop shell offers them.
export function HelpLinks() {
  if (!diagnosticsOffered()) return null;
  return (
    <nav class="help-links">
      <button type="button" class="help-link" data-help="log-folder" onClick={() => void openLogFolder()}>
        {t('openLogFolder')}
      </button>
      <button type="button" class="help-link" data-help="diagnostics" onClick={() => void copyDiagnostics()}>
        {t('copyDiagnostics')}
      </button>
    </nav>
  );
}
