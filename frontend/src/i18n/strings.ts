// Every visible text of the front-end, in the five languages it ships.
// Texts that the desktop shell recognises on screen (tiles, the node-line
// card, the connect button, the route page) keep the exact wording the shell
// looks for; the other texts keep clear of those words (such as "Line" or
// a mode's name) so that the shell never takes them for its labels.
export type Language = 'zh' | 'zhHant' | 'en' | 'ja' | 'ko';

type Row = Record<Language, string>;

const row = (zh: string, zhHant: string, en: string, ja: string, ko: string): Row => ({ zh, zhHant, en, ja, ko });

export const strings = {
  // Login
  welcome: row('欢迎回来', '歡迎回來', 'Welcome back', 'おかえりなさい', '다시 오신 것을 환영합니다'),
  loginHint: row('登录你的账户以继续', '登入你的帳戶以繼續', 'Sign in to your account to continue', 'アカウントにサインインして続行', '계속하려면 계정에 로그인하세요'),
  email: row('邮箱', '信箱', 'Email', 'メールアドレス', '이메일'),
  password: row('密码', '密碼', 'Password', 'パスワード', '비밀번호'),
  emailPlaceholder: row('you@example.com', 'you@example.com', 'you@example.com', 'you@example.com', 'you@example.com'),
  passwordPlaceholder: row('输入密码', '輸入密碼', 'Enter your password', 'パスワードを入力', '비밀번호 입력'),
  signIn: row('登录', '登入', 'Sign In', 'サインイン', '로그인'),
  signingIn: row('正在登录…', '正在登入…', 'Signing in…', 'サインイン中…', '로그인 중…'),
  register: row('注册账号', '註冊帳號', 'Create account', 'アカウント作成', '계정 만들기'),
  forgotPassword: row('忘记密码？', '忘記密碼？', 'Forgot password?', 'パスワードをお忘れですか？', '비밀번호를 잊으셨나요?'),
  fillEmailPassword: row('请输入邮箱和密码', '請輸入信箱和密碼', 'Enter your email and password', 'メールアドレスとパスワードを入力してください', '이메일과 비밀번호를 입력하세요'),
  networkError: row('网络连接失败，请稍后重试', '網路連線失敗，請稍後再試', 'Could not reach the service. Try again later.', 'サービスに接続できません。後でもう一度お試しください。', '서비스에 연결할 수 없습니다. 잠시 후 다시 시도하세요.'),
  requestFailed: row('请求失败', '請求失敗', 'Request failed', 'リクエストに失敗しました', '요청 실패'),
  sessionExpired: row('登录已过期，请重新登录', '登入已過期，請重新登入', 'Your session has expired. Please sign in again.', 'セッションの有効期限が切れました。再度サインインしてください。', '세션이 만료되었습니다. 다시 로그인하세요.'),
  showPassword: row('显示密码', '顯示密碼', 'Show password', 'パスワードを表示', '비밀번호 표시'),
  hidePassword: row('隐藏密码', '隱藏密碼', 'Hide password', 'パスワードを隠す', '비밀번호 숨기기'),

  // Tabs
  tabHome: row('首页', '首頁', 'Home', 'ホーム', '홈'),
  tabPlans: row('套餐', '方案', 'Plans', 'プラン', '요금제'),
  tabMe: row('我的', '我的', 'Me', 'マイページ', '내 정보'),

  // Home
  connect: row('连接', '連接', 'Connect', '接続', '연결'),
  disconnect: row('断开连接', '斷開連接', 'Disconnect', '切断', '연결 끊기'),
  statusOn: row('已连接', '已連接', 'Connected', '接続済み', '연결됨'),
  statusOff: row('未连接', '未連接', 'Not connected', '未接続', '연결 안 됨'),
  statusConnecting: row('正在连接…', '正在連接…', 'Connecting…', '接続中…', '연결 중…'),
  statusDisconnecting: row('正在断开…', '正在斷開…', 'Disconnecting…', '切断中…', '연결 해제 중…'),
  protectedHint: row('流量已加密传输', '流量已加密傳輸', 'Your traffic is encrypted', '通信は暗号化されています', '트래픽이 암호화되어 전송됩니다'),
  standinHint: row('演示核心：流量未受保护', '示範核心：流量未受保護', 'Demo core: your traffic is not protected', 'デモ用コア：通信は保護されていません', '데모 코어: 트래픽이 보호되지 않습니다'),
  proxyOnHint: row('系统代理已开启', '系統代理已開啟', 'The system proxy is on', 'システムプロキシがオンです', '시스템 프록시가 켜져 있습니다'),
  idleHint: row('点击按钮开始加速', '點擊按鈕開始加速', 'Tap the button to start', 'ボタンをタップして開始', '버튼을 눌러 시작하세요'),
  nodeRoute: row('节点线路', '節點線路', 'Node Line', 'ノード回線', '노드 라인'),
  selectRoute: row('选择线路', '選擇線路', 'Select Line', 'ノードを選択', '노드 선택'),
  ruleMode: row('规则模式', '規則模式', 'Rule Mode', 'ルールモード', '규칙 모드'),
  globalMode: row('全局模式', '全域模式', 'Global Mode', 'グローバルモード', '글로벌 모드'),
  ruleModeHint: row('智能分流，国内网站不走代理', '智慧分流，國內網站不走代理', 'Smart split: local sites skip the proxy', 'スマート振り分け：国内サイトは直接接続', '스마트 분기: 국내 사이트는 프록시 제외'),
  globalModeHint: row('全部流量经由代理', '全部流量經由代理', 'Send all traffic through the proxy', 'すべての通信をプロキシ経由', '모든 트래픽을 프록시로'),
  directMode: row('直连模式', '直連模式', 'Direct Mode', 'ダイレクトモード', '직접 모드'),
  directModeHint: row('全部流量直接连接，不经代理', '全部流量直接連線，不經代理', 'All traffic goes out directly, without the proxy', 'すべての通信をプロキシを通さず直接接続', '모든 트래픽이 프록시 없이 직접 연결됩니다'),
  proxyMode: row('代理模式', '代理模式', 'Proxy Mode', 'プロキシモード', '프록시 모드'),
  liveTraffic: row('实时流量', '即時流量', 'Live traffic', 'リアルタイム通信', '실시간 트래픽'),
  upload: row('上传', '上傳', 'Upload', 'アップロード', '업로드'),
  download: row('下载', '下載', 'Download', 'ダウンロード', '다운로드'),
  sessionData: row('本次 {amount}', '本次 {amount}', 'Session {amount}', '今回 {amount}', '이번 연결 {amount}'),
  trafficUsed: row('已用流量', '已用流量', 'Data used', '使用量', '사용량'),
  resetIn: row('{n} 天后重置', '{n} 天後重置', 'Resets in {n} days', '{n} 日後にリセット', '{n}일 후 초기화'),
  resetToday: row('今天重置', '今天重置', 'Resets today', '本日リセット', '오늘 초기화'),
  expiresOn: row('{date} 到期', '{date} 到期', 'Expires {date}', '{date} に期限切れ', '{date} 만료'),
  expired: row('已过期', '已過期', 'Expired', '期限切れ', '만료됨'),
  noExpiry: row('长期有效', '長期有效', 'No expiry', '無期限', '무기한'),
  noPlan: row('暂无套餐', '暫無方案', 'No plan yet', 'プランなし', '요금제 없음'),
  buyPlan: row('购买套餐', '購買方案', 'Get a plan', 'プランを購入', '요금제 구매'),
  notices: row('公告', '公告', 'Notices', 'お知らせ', '공지사항'),
  noNotices: row('暂无公告', '暫無公告', 'No notices', 'お知らせはありません', '공지사항 없음'),
  delayTimeout: row('超时', '逾時', 'Timeout', 'タイムアウト', '시간 초과'),
  delayUnknown: row('未测速', '未測速', 'Not tested', '未計測', '미측정'),
  delayTesting: row('测速中', '測速中', 'Testing', '測定中', '측정 중'),
  delayNoResponse: row('无响应', '無回應', 'No response', '応答なし', '응답 없음'),
  connectFailed: row('操作失败', '操作失敗', 'Operation failed', '操作に失敗しました', '작업 실패'),
  nodeUnavailable: row('当前节点不可用，请更换线路', '目前節點無法使用，請更換線路', 'This node is unavailable. Choose another line.', 'このノードは利用できません。別の回線を選択してください。', '현재 노드를 사용할 수 없습니다. 다른 라인을 선택하세요.'),
  coreStopped: row('代理核心已停止，连接已断开', '代理核心已停止，連接已斷開', 'The proxy core stopped; you are disconnected', 'プロキシコアが停止し、切断されました', '프록시 코어가 중지되어 연결이 끊겼습니다'),
  connectionLostHint: row('代理核心无法重新启动。点击上方按钮重新连接。', '代理核心無法重新啟動。點擊上方按鈕重新連接。', 'The proxy core could not be restarted. Tap the button above to connect again.', 'プロキシコアを再起動できませんでした。上のボタンをタップして再接続してください。', '프록시 코어를 다시 시작할 수 없습니다. 위의 버튼을 눌러 다시 연결하세요.'),
  nodeReplaced: row('“{previous}”已不在订阅中，已为你切换到“{name}”', '「{previous}」已不在訂閱中，已為你切換到「{name}」', '“{previous}” is no longer in your subscription. Switched to “{name}”.', '「{previous}」は購読に含まれなくなりました。「{name}」に切り替えました。', "'{previous}'은(는) 더 이상 구독에 없습니다. '{name}'(으)로 바꿨습니다."),
  dismiss: row('知道了', '知道了', 'Dismiss', '閉じる', '닫기'),
  offerTitle: row('当前节点没有响应', '目前節點沒有回應', 'The chosen node is not responding', '選択中の経路が応答しません', '선택한 경로가 응답하지 않습니다'),
  offerSearching: row('正在寻找最快的节点…', '正在尋找最快的節點…', 'Looking for the fastest node…', '最速の経路を探しています…', '가장 빠른 경로를 찾는 중…'),
  offerUse: row('使用 {name}（{ms} ms）', '使用 {name}（{ms} ms）', 'Use {name} ({ms} ms)', '{name} を使う（{ms} ms）', '{name} 사용 ({ms} ms)'),
  offerNone: row('暂时没有响应的节点，请稍后再试', '暫時沒有回應的節點，請稍後再試', 'No node is responding right now. Try again later.', '応答する経路がありません。後でもう一度お試しください。', '응답하는 경로가 없습니다. 잠시 후 다시 시도하세요.'),
  coreRestarted: row('代理核心已自动恢复', '代理核心已自動恢復', 'The proxy core was restarted', 'プロキシコアが自動的に復旧しました', '프록시 코어가 자동으로 복구되었습니다'),

  // Route page
  routeTitle: row('切换线路', '切換線路', 'Switch Line', '回線を切り替え', '라인 전환'),
  routeSubtitle: row('选择你喜欢的线路', '選擇你喜歡的線路', 'Choose the line you like', 'お好みの回線を選んでください', '원하는 라인을 선택하세요'),
  searchNodes: row('搜索节点', '搜尋節點', 'Search nodes', 'ノードを検索', '노드 검색'),
  nodeCount: row('{n} 个节点', '{n} 個節點', '{n} nodes', '{n} 件のノード', '노드 {n}개'),
  testLatency: row('测速', '測速', 'Test latency', '遅延を測定', '지연 측정'),
  stopTest: row('停止测速', '停止測速', 'Stop test', '測定を停止', '측정 중지'),
  testProgress: row('测速中 {done}/{total}', '測速中 {done}/{total}', 'Testing {done}/{total}', '測定中 {done}/{total}', '측정 중 {done}/{total}'),
  sortByLatency: row('按延迟排序', '按延遲排序', 'Fastest first', '速い順', '빠른 순'),
  noMatch: row('没有匹配的节点', '沒有符合的節點', 'No matching nodes', '一致するノードはありません', '일치하는 노드 없음'),
  noNodes: row('暂无节点，请刷新订阅', '暫無節點，請重新整理訂閱', 'No nodes yet. Refresh your subscription.', 'ノードがありません。購読を更新してください。', '노드가 없습니다. 구독을 새로 고치세요.'),
  refresh: row('刷新', '刷新', 'Refresh', '更新', '새로고침'),
  refreshing: row('刷新中', '刷新中', 'Refreshing', '更新中', '새로고침 중'),
  back: row('返回', '返回', 'Back', '戻る', '뒤로'),
  clearSearch: row('清除', '清除', 'Clear', 'クリア', '지우기'),

  // Account grid (the labels the shell's tiles use)
  account: row('我的账号', '我的帳號', 'My Account', 'マイアカウント', '내 계정'),
  order: row('我的订单', '我的訂單', 'My Orders', '注文', '내 주문'),
  ticket: row('工单系统', '工單系統', 'Tickets', 'チケット', '티켓'),
  startup: row('开机启动', '開機啟動', 'Start at Login', 'ログイン時に起動', '로그인 시 시작'),
  logout: row('退出登录', '退出登入', 'Log Out', 'ログアウト', '로그아웃'),
  language: row('语言', '語言', 'Language', '言語', '언어'),
  validUntil: row('有效期至 {date}', '有效期至 {date}', 'Valid until {date}', '{date} まで有効', '{date}까지 유효'),
  openLogFolder: row('打开日志文件夹', '打開日誌資料夾', 'Open log folder', 'ログフォルダを開く', '로그 폴더 열기'),
  copyDiagnostics: row('复制诊断信息', '複製診斷資訊', 'Copy diagnostics', '診断情報をコピー', '진단 정보 복사'),
  diagnosticsCopied: row('诊断信息已复制，可粘贴到工单中', '診斷資訊已複製，可貼到工單中', 'Diagnostics copied: paste them into your support request', '診断情報をコピーしました。サポートへの問い合わせに貼り付けてください', '진단 정보가 복사되었습니다. 문의에 붙여 넣으세요'),
  copyFailed: row('复制失败', '複製失敗', 'Could not copy', 'コピーできませんでした', '복사하지 못했습니다'),
  logFolderFailed: row('无法打开日志文件夹', '無法打開日誌資料夾', 'Could not open the log folder', 'ログフォルダを開けませんでした', '로그 폴더를 열 수 없습니다'),
  logoutConfirm: row('确定要退出登录吗？', '確定要退出登入嗎？', 'Log out of this account?', 'ログアウトしますか？', '로그아웃하시겠습니까?'),

  // Account details
  accountDetails: row('账号详情', '帳號詳情', 'Account details', 'アカウント詳細', '계정 상세'),
  currentPlan: row('当前套餐', '目前方案', 'Current plan', '現在のプラン', '현재 요금제'),
  balance: row('账户余额', '帳戶餘額', 'Balance', '残高', '잔액'),
  commission: row('推广佣金', '推廣佣金', 'Commission', '紹介報酬', '추천 수수료'),
  memberSince: row('注册时间', '註冊時間', 'Member since', '登録日', '가입일'),
  lastLogin: row('最近登录', '最近登入', 'Last sign-in', '最終サインイン', '최근 로그인'),
  expiry: row('到期时间', '到期時間', 'Expiry date', '有効期限', '만료일'),
  totalData: row('套餐流量', '方案流量', 'Plan data', 'プラン容量', '요금제 데이터'),
  deviceLimit: row('设备数量', '裝置數量', 'Devices', 'デバイス数', '기기 수'),
  unlimited: row('不限', '不限', 'Unlimited', '無制限', '무제한'),
  openWebsite: row('在网页中管理账号', '在網頁中管理帳號', 'Manage on the website', 'ウェブサイトで管理', '웹사이트에서 관리'),

  // Orders
  orders: row('我的订单', '我的訂單', 'My Orders', '注文', '내 주문'),
  noOrders: row('暂无订单', '暫無訂單', 'No orders yet', '注文はありません', '주문 없음'),
  orderNumber: row('订单号', '訂單號', 'Order no.', '注文番号', '주문 번호'),
  orderPending: row('待支付', '待支付', 'Awaiting payment', '支払い待ち', '결제 대기'),
  orderProcessing: row('开通中', '開通中', 'Processing', '処理中', '처리 중'),
  orderCancelled: row('已取消', '已取消', 'Cancelled', 'キャンセル済み', '취소됨'),
  orderCompleted: row('已完成', '已完成', 'Completed', '完了', '완료'),
  orderDiscounted: row('已折抵', '已折抵', 'Credited', '充当済み', '차감됨'),
  payOnWebsite: row('前往支付', '前往支付', 'Pay now', '支払う', '결제하기'),
  paidFromBalance: row('余额支付 {amount}', '餘額支付 {amount}', 'Paid from balance: {amount}', '残高から支払い：{amount}', '잔액 결제 {amount}'),

  // Plans
  plans: row('套餐', '方案', 'Plans', 'プラン', '요금제'),
  noPlans: row('暂无可购买的套餐', '暫無可購買的方案', 'No plans on sale', '購入できるプランはありません', '구매 가능한 요금제 없음'),
  perMonth: row('/月', '/月', '/mo', '/月', '/월'),
  fromPrice: row('起', '起', 'from', 'から', '부터'),
  buy: row('购买', '購買', 'Buy', '購入', '구매'),
  renew: row('续费', '續費', 'Renew', '更新する', '갱신'),
  currentBadge: row('当前', '目前', 'Current', '利用中', '이용 중'),
  monthly: row('月付', '月付', 'Monthly', '月払い', '월간'),
  quarterly: row('季付', '季付', 'Quarterly', '四半期', '분기'),
  halfYearly: row('半年付', '半年付', 'Half-yearly', '半年', '반기'),
  yearly: row('年付', '年付', 'Yearly', '年払い', '연간'),
  twoYearly: row('两年付', '兩年付', 'Two years', '2年', '2년'),
  threeYearly: row('三年付', '三年付', 'Three years', '3年', '3년'),
  onetime: row('一次性', '一次性', 'One-time', '買い切り', '일회성'),
  resetTraffic: row('流量重置包', '流量重置包', 'Data reset', '容量リセット', '데이터 초기화'),
  dataPerCycle: row('{n} GB 流量', '{n} GB 流量', '{n} GB data', '{n} GB', '{n}GB 데이터'),

  // Notices list
  loadMore: row('加载更多', '載入更多', 'Load more', 'さらに読み込む', '더 보기'),
  allNoticesShown: row('已显示全部 {n} 条公告', '已顯示全部 {n} 則公告', 'All {n} notices shown', '全 {n} 件のお知らせを表示しました', '공지사항 {n}개를 모두 표시했습니다'),

  // The plan's state, where it stops the service. These texts keep clear of
  // the words the shell takes for the node-line card.
  planExpiredBanner: row('套餐已过期，续费后即可继续使用', '方案已過期，續費後即可繼續使用', 'Your plan has expired. Renew it to keep using the service.', 'プランの期限が切れました。更新すると引き続き利用できます。', '요금제가 만료되었습니다. 갱신하면 계속 이용할 수 있습니다.'),
  noPlanBanner: row('你还没有套餐，购买后即可使用', '你還沒有方案，購買後即可使用', 'You have no plan yet. Get one to start.', 'プランがありません。購入すると利用できます。', '요금제가 없습니다. 구매하면 이용할 수 있습니다.'),
  refusedBanner: row('服务商拒绝了订阅更新：套餐可能已过期或账户已停用', '服務商拒絕了訂閱更新：方案可能已過期或帳戶已停用', 'The provider refused to update your subscription: your plan may have ended or your account may be suspended.', 'プロバイダーが購読の更新を拒否しました。プランの期限切れか、アカウントが停止されている可能性があります。', '제공업체가 구독 업데이트를 거부했습니다. 요금제가 만료되었거나 계정이 정지되었을 수 있습니다.'),
  staleExpired: row('套餐已过期：以下是上次下载的列表，可能无法连接', '方案已過期：以下是上次下載的列表，可能無法連接', 'Your plan has expired: this list is from the last download and may not connect.', 'プランの期限が切れています。この一覧は前回ダウンロードしたもので、接続できない場合があります。', '요금제가 만료되었습니다. 이 목록은 마지막으로 받은 것이며 연결되지 않을 수 있습니다.'),
  staleRefused: row('订阅更新被拒绝：以下是上次下载的列表，可能无法连接', '訂閱更新被拒絕：以下是上次下載的列表，可能無法連接', 'The provider refused the update: this list is from the last download and may not connect.', 'プロバイダーが更新を拒否しました。この一覧は前回ダウンロードしたもので、接続できない場合があります。', '제공업체가 업데이트를 거부했습니다. 이 목록은 마지막으로 받은 것이며 연결되지 않을 수 있습니다.'),

  // Shared
  loading: row('加载中…', '載入中…', 'Loading…', '読み込み中…', '로딩 중…'),
  loadFailed: row('加载失败', '載入失敗', 'Load failed', '読み込み失敗', '로드 실패'),
  retry: row('重试', '重試', 'Retry', '再試行', '다시 시도'),
  close: row('关闭', '關閉', 'Close', '閉じる', '닫기'),
} satisfies Record<string, Row>;

export type TextKey = keyof typeof strings;

export const languages: { code: Language; tag: string; name: string }[] = [
  { code: 'zh', tag: 'zh-CN', name: '简体中文' },
  { code: 'zhHant', tag: 'zh-TW', name: '繁體中文' },
  { code: 'en', tag: 'en-US', name: 'English' },
  { code: 'ja', tag: 'ja-JP', name: '日本語' },
  { code: 'ko', tag: 'ko-KR', name: '한국어' },
];
