import { useState } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { LanguageMenu } from '../components/LanguageMenu';
import { t } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import { api, ApiError, errorText } from '../api/api';
import { navigate } from '../state/router';
import { loginNotice, saveLogin } from '../api/session';
import { useValue } from '../state/signal';
import { openOnWebsite } from '../api/site';

export function Login() {
  const notice = useValue(loginNotice);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [reveal, setReveal] = useState(false);
  const [busy, setBusy] = useState(false);
  // Kept as a key or the failure itself, so that it reads in the language
  // shown when the language changes.
  const [error, setError] = useState<TextKey | ApiError | null>(null);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy) return;
    if (!email.trim() || !password) {
      setError('fillEmailPassword');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const data = await api.login(email.trim(), password);
      saveLogin(data);
      navigate('home', { replace: true });
    } catch (failure) {
      setError(failure instanceof ApiError ? failure : 'networkError');
      setBusy(false);
    }
  };

  return (
    <main class="screen login">
      <div class="login-top">
        <LanguageMenu />
      </div>
      <div class="login-brand">
        <span class="brand-mark" aria-hidden="true">
          <Icon name="shield" size={30} />
        </span>
        <h1 class="login-title">{t('welcome')}</h1>
        <p class="login-hint">{t('loginHint')}</p>
      </div>
      <form class="login-form" onSubmit={submit} noValidate>
        <label class="field">
          <span class="field-label">{t('email')}</span>
          <input
            class="input"
            type="email"
            name="email"
            autocomplete="username"
            placeholder={t('emailPlaceholder')}
            value={email}
            onInput={(event) => setEmail((event.target as HTMLInputElement).value)}
          />
        </label>
        <label class="field">
          <span class="field-label">{t('password')}</span>
          <span class="input-wrap">
            <input
              class="input"
              type={reveal ? 'text' : 'password'}
              name="password"
              autocomplete="current-password"
              placeholder={t('passwordPlaceholder')}
              value={password}
              onInput={(event) => setPassword((event.target as HTMLInputElement).value)}
            />
            <button
              class="input-action"
              type="button"
              aria-label={t(reveal ? 'hidePassword' : 'showPassword')}
              title={t(reveal ? 'hidePassword' : 'showPassword')}
              onClick={() => setReveal(!reveal)}
            >
              <Icon name={reveal ? 'eyeOff' : 'eye'} size={18} />
            </button>
          </span>
        </label>
        {(error || notice) && (
          <p class="form-error" role="alert">
            {typeof error === 'string' ? t(error) : error ? errorText(error) : t(notice as TextKey)}
          </p>
        )}
        <button class="button button-primary button-block" type="submit" disabled={busy}>
          {busy && <span class="spinner spinner-inline" aria-hidden="true" />}
          {t(busy ? 'signingIn' : 'signIn')}
        </button>
      </form>
      <div class="login-links">
        <button class="link" type="button" onClick={() => void openOnWebsite('register')}>
          {t('register')}
        </button>
        <span class="dot" aria-hidden="true" />
        <button class="link" type="button" onClick={() => void openOnWebsite('forgetpassword')}>
          {t('forgotPassword')}
        </button>
      </div>
    </main>
  );
}
