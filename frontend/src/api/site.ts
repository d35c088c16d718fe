// The provider's website, where plans are bought and orders paid. Its
// address is the panel's `app_url` (Xboard app/Http/Controllers/V1/Guest/
// CommController.php), which a panel may leave unset; then the website is
// taken to live where the API answers, as a panel's own web front-end does.
import { showToast } from '../state/toast';
import { openExternal } from '../platform/desktop';
import { language, t, tagOf } from '../i18n/locale';
import type { SiteConfig } from './api';

interface Answer {
  config: SiteConfig;
  // The address that answered: the shell's request relay reports the API
  // address it sent the request to, a browser the one it fetched.
  address: string;
}

// Asked with XMLHttpRequest, whose `responseURL` names the API address in
// the desktop shell as well as in a browser (a relayed fetch has no URL).
function askSiteConfig(): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', '/api/v1/guest/comm/config');
    request.setRequestHeader('Accept', 'application/json');
    request.setRequestHeader('Content-Language', tagOf(language.value));
    request.onload = () => {
      try {
        const body = JSON.parse(request.responseText) as { data?: SiteConfig };
        if (request.status < 200 || request.status > 299) throw new Error(`HTTP ${request.status}`);
        resolve({ config: body.data || {}, address: request.responseURL || '' });
      } catch (error) {
        reject(error);
      }
    };
    request.onerror = () => reject(new Error(t('networkError')));
    request.send();
  });
}

function originOf(address: string): string {
  try {
    const url = new URL(address, location.href);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : '';
  } catch {
    return '';
  }
}

// The website's address without a trailing slash, or '' when none is known.
export function websiteFrom(config: SiteConfig, answeredBy: string): string {
  const site = (typeof config.app_url === 'string' ? config.app_url : '').trim().replace(/\/+$/, '');
  return site || originOf(answeredBy) || originOf(location.href);
}

// Opens `route` of the website's hash routes ("plan/3", "order/…",
// "profile") in the user's browser; a failure is told in a toast.
export async function openOnWebsite(route: string): Promise<void> {
  try {
    const { config, address } = await askSiteConfig();
    const site = websiteFrom(config, address);
    if (!site) throw new Error(t('requestFailed'));
    openExternal(`${site}/#/${route}`);
  } catch (error) {
    showToast(error instanceof Error && error.message ? error.message : t('requestFailed'));
  }
}
