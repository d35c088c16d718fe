// Help for a support request, where the desktop shell offers it: the folder of
// its diagnostic log, and a text of the versions and the log's last lines
// (redacted as the shell writes them) copied to the clipboard.
import { t } from '../i18n/locale';
import { showToast } from '../state/toast';

interface DiagnosticsApi {
  openLogFolder?(): Promise<unknown>;
  getDiagnostics?(): Promise<unknown>;
}

function shell(): DiagnosticsApi | undefined {
  return window.__lumox as DiagnosticsApi | undefined;
}

export function diagnosticsOffered(): boolean {
  const api = shell();
  return typeof api?.openLogFolder === 'function' && typeof api?.getDiagnostics === 'function';
}

export async function openLogFolder(): Promise<void> {
  try {
    if ((await shell()?.openLogFolder?.()) === false) showToast(t('logFolderFailed'));
  } catch {
    showToast(t('logFolderFailed'));
  }
}

// The clipboard API where the page may use it, else a selected text area and
// the copy command (WebKit allows it in a click).
async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Fall through to the copy command.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

export async function copyDiagnostics(): Promise<void> {
  try {
    const text = await shell()?.getDiagnostics?.();
    if (typeof text !== 'string' || !text) throw new Error('no diagnostics');
    showToast(t((await copyText(text)) ? 'diagnosticsCopied' : 'copyFailed'));
  } catch {
    showToast(t('copyFailed'));
  }
}
