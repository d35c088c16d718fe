import { useEffect, useState } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { Empty, Failure, Loading } from '../components/States';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import { api, type Notice } from '../lib/api';
import { formatDate } from '../lib/format';
import { markNoticesSeen } from '../lib/noticesSeen';
import { useRemote } from '../lib/useRemote';

// A notice's text without its markup: the panel stores it as HTML or Markdown.
function plainText(content: string): string {
  const parsed = new DOMParser().parseFromString(content || '', 'text/html');
  return (parsed.body.textContent || '').replace(/[#*_`>]+/g, '').trim();
}

function NoticeCard({ notice }: { notice: Notice }) {
  const [open, setOpen] = useState(false);
  const text = plainText(notice.content);
  return (
    <article class={open ? 'card notice is-open' : 'card notice'}>
      <button class="notice-head" type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span class="notice-title">{notice.title}</span>
        <span class="muted notice-date">{formatDate(notice.created_at)}</span>
        <Icon name="chevronRight" size={16} class="notice-chevron" />
      </button>
      <p class="notice-text">{text}</p>
    </article>
  );
}

export function Notices() {
  const notices = useRemote('notices', api.notices);
  useEffect(() => {
    if (notices.data) markNoticesSeen(notices.data);
  }, [notices.data]);
  return (
    <div class="screen">
      <TopBar title={t('notices')} back="home" />
      <main class="page">
        {!notices.data && notices.loading ? (
          <Loading />
        ) : !notices.data ? (
          <Failure message={notices.error} onRetry={notices.reload} />
        ) : notices.data.length === 0 ? (
          <Empty text={t('noNotices')} />
        ) : (
          notices.data.map((notice) => <NoticeCard key={notice.id} notice={notice} />)
        )}
      </main>
    </div>
  );
}
