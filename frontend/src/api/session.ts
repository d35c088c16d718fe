// The login, kept in local storage under the keys the desktop shell reads:
// "token" (the subscription token), "auth_data" and "authorization" (the
// session credential) and "is_admin".
import type { TextKey } from '../i18n/strings';
import { signal } from '../state/signal';

const loginKeys = ['token', 'auth_data', 'authorization', 'is_admin'];
const profileKeys = ['user', 'userInfo', 'user_info', 'userData', 'auth'];

function read(key: string): string {
  try {
    return localStorage.getItem(key) || '';
  } catch {
    return '';
  }
}

export const loggedIn = signal<boolean>(Boolean(read('token') && credential()));
// Why the last session ended when it was not the user's choice (a text key,
// so that it follows a change of language).
export const loginNotice = signal<TextKey | ''>('');

// The credential for the panel's user routes. "authorization" first: the
// shell may keep its own wrapped form under "auth_data".
export function credential(): string {
  return read('authorization') || read('auth_data');
}

export function saveLogin(data: { token: string; auth_data: string; is_admin?: boolean | number }): void {
  localStorage.setItem('token', data.token);
  localStorage.setItem('auth_data', data.auth_data);
  localStorage.setItem('authorization', data.auth_data);
  localStorage.setItem('is_admin', data.is_admin ? '1' : '0');
  loginNotice.value = '';
  loggedIn.value = true;
}

export function clearLogin(notice: TextKey | '' = ''): void {
  for (const key of [...loginKeys, ...profileKeys]) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Nothing stored to clear.
    }
  }
  loginNotice.value = notice;
  loggedIn.value = false;
}
