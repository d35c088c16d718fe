// Which notices the user has already seen: the newest one shown on the
// notices screen, kept in local storage, so home marks only newer ones.
import type { Notice } from '../api/api';

const KEY = 'lumox.noticesSeenAt';

function newest(notices: Notice[]): number {
  return notices.reduce((latest, notice) => Math.max(latest, Number(notice.created_at) || 0), 0);
}

export function hasUnreadNotice(notices: Notice[] | undefined): boolean {
  if (!notices?.length) return false;
  return newest(notices) > (Number(localStorage.getItem(KEY)) || 0);
}

export function markNoticesSeen(notices: Notice[]): void {
  localStorage.setItem(KEY, String(newest(notices)));
}
