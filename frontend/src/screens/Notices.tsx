import { useEffect, useMemo, useState } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { RichText } from '../components/RichText';
import { RemoteList } from '../components/States';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import { api, errorText, NOTICES_PER_PAGE, type Notice } from '../api/api';
import { formatDate } from '../platform/format';
import { plainText } from '../api/markdown';
import { markNoticesSeen } from '../state/noticesSeen';
import { richBlocks } from '../api/richText';
import { useRemote } from '../api/useRemote';

function NoticeCard({ notice }: { notice: Notice }) {
  const [open, setOpen] = useState(false);
  const blocks = useMemo(() => richBlocks(notice.content), [notice.content]);
  return (
    <article class={open ? 'card notice is-open' : 'card notice'} data-notice={notice.id}>
      <button class="notice-head" type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span class="notice-title">{notice.title}</span>
        <span class="muted notice-date">{formatDate(notice.created_at)}</span>
        <Icon name="chevronRight" size={16} class="notice-chevron" />
      </button>
      {open ? <RichText blocks={blocks} class="notice-text" /> : <p class="notice-text">{plainText(blocks)}</p>}
    </article>
  );
}

// The panel hands out notices a page at a time (five a page) with the
// total; the first page is shared with home, later ones are asked for on
// demand. A notice that moved to a later page while reading shows once.
function useNoticePages() {
  const first = useRemote('notices', () => api.notices(1));
  const [later, setLater] = useState<{ pages: Notice[][]; total: number | null }>({ pages: [], total: null });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);

  const notices = useMemo(() => {
    const seen = new Set<number>();
    const all: Notice[] = [];
    for (const notice of [...(first.data?.data ?? []), ...later.pages.flat()]) {
      if (seen.has(notice.id)) continue;
      seen.add(notice.id);
      all.push(notice);
    }
    return all;
  }, [first.data, later]);
  const total = Number(later.total ?? first.data?.total) || 0;
  const lastPage = later.pages[later.pages.length - 1];
  const more = Boolean(first.data) && notices.length < total && (lastPage === undefined || lastPage.length > 0);

  const loadMore = async () => {
    if (busy) return;
    setBusy(true);
    setFailure(null);
    try {
      const page = await api.notices(later.pages.length + 2);
      setLater((current) => ({ pages: [...current.pages, Array.isArray(page.data) ? page.data : []], total: page.total }));
    } catch (error) {
      setFailure(error);
    } finally {
      setBusy(false);
    }
  };
  return { first, notices, total, more, busy, failure, loadMore };
}

export function Notices() {
  const { first, notices, total, more, busy, failure, loadMore } = useNoticePages();
  useEffect(() => {
    if (notices.length) markNoticesSeen(notices);
  }, [notices]);
  return (
    <div class="screen">
      <TopBar title={t('notices')} back="home" />
      <main class="page">
        <RemoteList remote={first} items={first.data ? notices : undefined} empty={t('noNotices')}>
          {(list) => (
            <>
              {list.map((notice) => (
                <NoticeCard key={notice.id} notice={notice} />
              ))}
              {failure !== null && (
                <p class="list-end is-danger" role="alert">
                  {errorText(failure) || t('loadFailed')}
                </p>
              )}
              {more ? (
                <button
                  class="button button-secondary button-block"
                  type="button"
                  data-load-more
                  disabled={busy}
                  onClick={() => void loadMore()}
                >
                  {busy && <span class="spinner spinner-inline" aria-hidden="true" />}
                  {t(failure !== null ? 'retry' : 'loadMore')}
                </button>
              ) : (
                total > NOTICES_PER_PAGE && <p class="list-end muted">{t('allNoticesShown', { n: notices.length })}</p>
              )}
            </>
          )}
        </RemoteList>
      </main>
    </div>
  );
}
