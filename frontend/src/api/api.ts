// The service panel's API, always on relative "/api" paths: the desktop
// shell sends them to the service the app is built for.
import { language, t, tagOf } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import { clearLogin, credential } from './session';

// A failed panel call. A failure the front-end words itself keeps its text
// key, so that it reads in the language shown when it is shown again; the
// panel's own messages come in the language the call asked for.
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly key: TextKey | null = null,
  ) {
    super(message);
  }
}

export function errorText(error: unknown): string {
  if (error instanceof ApiError && error.key) return t(error.key);
  return error instanceof Error ? error.message : String(error ?? '');
}

interface Envelope<T> {
  status?: string;
  message?: string;
  data?: T;
  errors?: Record<string, string[]>;
}

// The messages of a form-validation answer, one per field, else its message.
function failure(body: Envelope<unknown> | null, status: number): ApiError {
  if (body?.errors && typeof body.errors === 'object') {
    const messages = Object.values(body.errors).flat().filter((text) => typeof text === 'string' && text);
    if (messages.length) return new ApiError(messages.join('\n'), status);
  }
  if (typeof body?.message === 'string' && body.message) return new ApiError(body.message, status);
  return new ApiError(t('requestFailed'), status, 'requestFailed');
}

// The panel words its messages in the language this header names (Xboard
// app/Http/Middleware/Language.php), Chinese without it.
function requestHeaders(): Record<string, string> {
  const headers: Record<string, string> = { Accept: 'application/json', 'Content-Language': tagOf(language.value) };
  const auth = credential();
  if (auth) headers.Authorization = auth;
  return headers;
}

async function answer<T>(method: 'GET' | 'POST', path: string, form?: Record<string, string>): Promise<T> {
  const headers = requestHeaders();
  let body: string | undefined;
  if (form) {
    headers['Content-Type'] = 'application/x-www-form-urlencoded';
    body = new URLSearchParams(form).toString();
  }
  let response: Response;
  try {
    response = await fetch(path, { method, headers, body });
  } catch {
    throw new ApiError(t('networkError'), 0, 'networkError');
  }
  let parsed: T | null = null;
  try {
    parsed = (await response.json()) as T;
  } catch {
    parsed = null;
  }
  // The panel answers an expired or missing login on a user route with 403.
  if (response.status === 403 && path.startsWith('/api/v1/user/')) {
    clearLogin('sessionExpired');
    throw new ApiError(t('sessionExpired'), 403, 'sessionExpired');
  }
  const envelope = parsed as Envelope<unknown> | null;
  if (!response.ok || !parsed || envelope?.status === 'fail') throw failure(envelope, response.status);
  return parsed;
}

// A call answered in the panel's envelope: its data.
async function call<T>(method: 'GET' | 'POST', path: string, form?: Record<string, string>): Promise<T> {
  return (await answer<Envelope<T>>(method, path, form)).data as T;
}

export interface LoginData {
  token: string;
  auth_data: string;
  is_admin?: boolean | number;
}

// A plan as the panel lists it (Xboard app/Http/Resources/PlanResource.php):
// each period's price in cents under its own member, null when that period
// is not sold; `transfer_enable` in GB; `content` a JSON feature list,
// Markdown or HTML.
export interface Plan {
  id: number;
  name: string;
  transfer_enable?: number | null;
  device_limit?: number | null;
  content?: string | null;
  tags?: string[] | null;
  month_price?: number | null;
  quarter_price?: number | null;
  half_year_price?: number | null;
  year_price?: number | null;
  two_year_price?: number | null;
  three_year_price?: number | null;
  onetime_price?: number | null;
  reset_price?: number | null;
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

// An order (Xboard app/Http/Resources/OrderResource.php over the order
// model): amounts in cents; `total_amount` is what is left to pay after the
// balance and the discount, `balance_amount` what the balance paid.
export interface Order {
  trade_no: string;
  plan_id: number;
  period: string;
  total_amount: number;
  balance_amount?: number | null;
  discount_amount?: number | null;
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

// One page of notices and how many there are (Xboard
// app/Http/Controllers/V1/User/NoticeController.php: no envelope).
export interface NoticePage {
  data: Notice[];
  total: number;
}

export const NOTICES_PER_PAGE = 5;

// Xboard app/Http/Controllers/V1/User/CommController.php.
export interface UserConfig {
  currency?: string | null;
  currency_symbol?: string | null;
}

export interface SiteConfig {
  app_url?: string | null;
  app_description?: string | null;
}

export const api = {
  login: (email: string, password: string) => call<LoginData>('POST', '/api/v1/passport/auth/login', { email, password }),
  subscription: () => call<Subscription>('GET', '/api/v1/user/getSubscribe'),
  userInfo: () => call<UserInfo>('GET', '/api/v1/user/info'),
  orders: () => call<Order[]>('GET', '/api/v1/user/order/fetch'),
  plans: () => call<Plan[]>('GET', '/api/v1/user/plan/fetch'),
  userConfig: () => call<UserConfig>('GET', '/api/v1/user/comm/config'),
  notices: (page: number) => answer<NoticePage>('GET', `/api/v1/user/notice/fetch?current=${page}`),
};
