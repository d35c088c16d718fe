// The service panel's API, always on relative "/api" paths: the desktop
// shell sends them to the service the app is built for.
import { t } from '../i18n/locale';
import { clearLogin, credential } from './session';

export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

interface Envelope<T> {
  status?: string;
  message?: string;
  data?: T;
  errors?: Record<string, string[]>;
}

// The messages of a form-validation answer, one per field, else its message.
function failureMessage(body: Envelope<unknown> | null): string {
  if (body?.errors && typeof body.errors === 'object') {
    const messages = Object.values(body.errors).flat().filter((text) => typeof text === 'string' && text);
    if (messages.length) return messages.join('\n');
  }
  return typeof body?.message === 'string' && body.message ? body.message : t('requestFailed');
}

async function call<T>(method: 'GET' | 'POST', path: string, form?: Record<string, string>): Promise<T> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  const auth = credential();
  if (auth) headers.Authorization = auth;
  let body: string | undefined;
  if (form) {
    headers['Content-Type'] = 'application/x-www-form-urlencoded';
    body = new URLSearchParams(form).toString();
  }
  let response: Response;
  try {
    response = await fetch(path, { method, headers, body });
  } catch {
    throw new ApiError(t('networkError'), 0);
  }
  let parsed: Envelope<T> | null = null;
  try {
    parsed = (await response.json()) as Envelope<T>;
  } catch {
    parsed = null;
  }
  // The panel answers an expired or missing login on a user route with 403.
  if (response.status === 403 && path.startsWith('/api/v1/user/')) {
    clearLogin(t('sessionExpired'));
    throw new ApiError(t('sessionExpired'), 403);
  }
  if (!response.ok || !parsed || parsed.status === 'fail') {
    throw new ApiError(failureMessage(parsed), response.status);
  }
  return parsed.data as T;
}

export interface LoginData {
  token: string;
  auth_data: string;
  is_admin?: boolean | number;
}

export interface Plan {
  id: number;
  name: string;
  transfer_enable?: number | null;
  device_limit?: number | null;
  content?: string | null;
  tags?: string[] | null;
  prices?: Record<string, number | null> | null;
  // Older panels price each period in cents under its own member.
  [legacy: string]: unknown;
}

export interface Subscription {
  plan_id: number | null;
  token: string;
  expired_at: number | null;
  u: number;
  d: number;
  transfer_enable: number;
  email: string;
  next_reset_at: number | null;
  reset_day: number | null;
  device_limit: number | null;
  plan: Plan | null;
  subscribe_url: string;
}

export interface UserInfo {
  email: string;
  transfer_enable: number;
  last_login_at: number | null;
  created_at: number;
  expired_at: number | null;
  balance: number;
  commission_balance: number;
  plan_id: number | null;
  uuid: string;
  avatar_url?: string;
}

export interface Order {
  trade_no: string;
  plan_id: number;
  period: string;
  total_amount: number;
  status: number;
  created_at: number;
  plan?: { name?: string } | null;
}

export interface Notice {
  id: number;
  title: string;
  content: string;
  created_at: number;
  tags?: string[] | null;
}

export interface SiteConfig {
  app_url?: string | null;
  app_description?: string | null;
}

export const api = {
  login: (email: string, password: string) => call<LoginData>('POST', '/api/v1/passport/auth/login', { email, password }),
  siteConfig: () => call<SiteConfig>('GET', '/api/v1/guest/comm/config'),
  subscription: () => call<Subscription>('GET', '/api/v1/user/getSubscribe'),
  userInfo: () => call<UserInfo>('GET', '/api/v1/user/info'),
  orders: () => call<Order[]>('GET', '/api/v1/user/order/fetch'),
  plans: () => call<Plan[]>('GET', '/api/v1/user/plan/fetch'),
  notices: () => call<Notice[]>('GET', '/api/v1/user/notice/fetch'),
};
