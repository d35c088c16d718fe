// @ts-check
// The page script's own texts in every language the front-end offers, and the
// texts under which the front-end shows the controls the page script looks for.
// Languages: "zh" (simplified Chinese, the default), "zhHant" (traditional
// Chinese), "en", "ja", "ko".

// One text per language for each of the page script's own labels and messages.
export const nativeTextTable = {
  account: { zh: "我的账号", zhHant: "我的帳號", en: "My Account", ja: "マイアカウント", ko: "내 계정" },
  order: { zh: "我的订单", zhHant: "我的訂單", en: "My Orders", ja: "注文", ko: "내 주문" },
  ticket: { zh: "工单系统", zhHant: "工單系統", en: "Tickets", ja: "チケット", ko: "티켓" },
  ruleMode: { zh: "规则模式", zhHant: "規則模式", en: "Rule Mode", ja: "ルールモード", ko: "규칙 모드" },
  globalMode: { zh: "全局模式", zhHant: "全域模式", en: "Global Mode", ja: "グローバルモード", ko: "글로벌 모드" },
  directMode: { zh: "直连模式", zhHant: "直連模式", en: "Direct Mode", ja: "ダイレクトモード", ko: "직접 모드" },
  proxyMode: { zh: "代理模式", zhHant: "代理模式", en: "Proxy Mode", ja: "プロキシモード", ko: "프록시 모드" },
  startup: { zh: "开机启动", zhHant: "開機啟動", en: "Start at Login", ja: "ログイン時に起動", ko: "로그인 시 시작" },
  tun: { zh: "TUN模式", zhHant: "TUN模式", en: "TUN Mode", ja: "TUNモード", ko: "TUN 모드" },
  logout: { zh: "退出登录", zhHant: "退出登入", en: "Log Out", ja: "ログアウト", ko: "로그아웃" },
  nodeRoute: { zh: "节点线路", zhHant: "節點線路", en: "Node Line", ja: "ノード回線", ko: "노드 라인" },
  refresh: { zh: "刷新", zhHant: "刷新", en: "Refresh", ja: "更新", ko: "새로고침" },
  refreshing: { zh: "刷新中", zhHant: "刷新中", en: "Refreshing", ja: "更新中", ko: "새로고침 중" },
  close: { zh: "关闭", zhHant: "關閉", en: "Close", ja: "閉じる", ko: "닫기" },
  connected: { zh: "已连接", zhHant: "已連接", en: "Connected", ja: "接続しました", ko: "연결됨" },
  disconnected: { zh: "已断开", zhHant: "已斷開", en: "Disconnected", ja: "切断しました", ko: "연결 끊김" },
  nodeUnavailable: { zh: "当前节点不可用，请更换线路", zhHant: "目前節點無法使用，請更換線路", en: "This node is unavailable. Choose another line.", ja: "このノードは利用できません。別の回線を選択してください。", ko: "현재 노드를 사용할 수 없습니다. 다른 라인을 선택하세요." },
  nodeReplaced: { zh: "“{previous}”已不在订阅中，已为你切换到“{name}”", zhHant: "「{previous}」已不在訂閱中，已為你切換到「{name}」",
    en: "“{previous}” is no longer in your subscription. Switched to “{name}”.",
    ja: "「{previous}」は購読に含まれなくなりました。「{name}」に切り替えました。",
    ko: "'{previous}'은(는) 더 이상 구독에 없습니다. '{name}'(으)로 바꿨습니다." },
  operationFailed: { zh: "操作失败", zhHant: "操作失敗", en: "Operation failed", ja: "操作に失敗しました", ko: "작업 실패" },
  back: { zh: "返回", zhHant: "返回", en: "Back", ja: "戻る", ko: "뒤로" },
  newTicket: { zh: "新建", zhHant: "新增", en: "New", ja: "新規", ko: "새로 만들기" },
  loading: { zh: "加载中...", zhHant: "載入中...", en: "Loading...", ja: "読み込み中...", ko: "로딩 중..." },
  loadFailed: { zh: "加载失败", zhHant: "載入失敗", en: "Load failed", ja: "読み込み失敗", ko: "로드 실패" },
  emptyTickets: { zh: "暂无工单", zhHant: "暫無工單", en: "No tickets", ja: "チケットはありません", ko: "티켓 없음" },
  createTicket: { zh: "新建工单", zhHant: "新增工單", en: "New Ticket", ja: "新規チケット", ko: "새 티켓" },
  ticketDetail: { zh: "工单详情", zhHant: "工單詳情", en: "Ticket Detail", ja: "チケット詳細", ko: "티켓 상세" },
  unnamedTicket: { zh: "未命名工单", zhHant: "未命名工單", en: "Untitled ticket", ja: "無題のチケット", ko: "제목 없는 티켓" },
  subjectPlaceholder: { zh: "请输入标题", zhHant: "請輸入標題", en: "Subject", ja: "件名を入力", ko: "제목 입력" },
  messagePlaceholder: { zh: "请描述你的问题", zhHant: "請描述你的問題", en: "Describe your issue", ja: "問題を説明してください", ko: "문제를 설명하세요" },
  replyPlaceholder: { zh: "输入回复内容", zhHant: "輸入回覆內容", en: "Write a reply", ja: "返信内容を入力", ko: "답변 입력" },
  normal: { zh: "普通", zhHant: "普通", en: "Normal", ja: "普通", ko: "일반" },
  important: { zh: "重要", zhHant: "重要", en: "Important", ja: "重要", ko: "중요" },
  urgent: { zh: "紧急", zhHant: "緊急", en: "Urgent", ja: "緊急", ko: "긴급" },
  submitTicket: { zh: "提交工单", zhHant: "提交工單", en: "Submit", ja: "送信", ko: "제출" },
  submitting: { zh: "提交中...", zhHant: "提交中...", en: "Submitting...", ja: "送信中...", ko: "제출 중..." },
  ticketSubmitted: { zh: "工单已提交", zhHant: "工單已提交", en: "Ticket submitted", ja: "チケットを送信しました", ko: "티켓이 제출되었습니다" },
  submitFailed: { zh: "提交失败", zhHant: "提交失敗", en: "Submit failed", ja: "送信失敗", ko: "제출 실패" },
  fillSubjectMessage: { zh: "请填写标题和内容", zhHant: "請填寫標題和內容", en: "Please enter subject and message", ja: "件名と内容を入力してください", ko: "제목과 내용을 입력하세요" },
  noReplies: { zh: "暂无回复内容", zhHant: "暫無回覆內容", en: "No replies yet", ja: "返信はありません", ko: "답변 없음" },
  sendReply: { zh: "发送回复", zhHant: "發送回覆", en: "Send Reply", ja: "返信を送信", ko: "답변 보내기" },
  sending: { zh: "发送中...", zhHant: "發送中...", en: "Sending...", ja: "送信中...", ko: "전송 중..." },
  replySent: { zh: "回复已发送", zhHant: "回覆已發送", en: "Reply sent", ja: "返信を送信しました", ko: "답변을 보냈습니다" },
  sendFailed: { zh: "发送失败", zhHant: "發送失敗", en: "Send failed", ja: "送信失敗", ko: "전송 실패" },
  closeTicket: { zh: "关闭工单", zhHant: "關閉工單", en: "Close Ticket", ja: "チケットを閉じる", ko: "티켓 닫기" },
  ticketClosed: { zh: "工单已关闭", zhHant: "工單已關閉", en: "Ticket closed", ja: "チケットを閉じました", ko: "티켓이 닫혔습니다" },
  closeFailed: { zh: "关闭失败", zhHant: "關閉失敗", en: "Close failed", ja: "終了失敗", ko: "닫기 실패" },
  closeConfirm: { zh: "确定关闭这个工单吗？", zhHant: "確定關閉這個工單嗎？", en: "Close this ticket?", ja: "このチケットを閉じますか？", ko: "이 티켓을 닫으시겠습니까?" },
  inputReply: { zh: "请输入回复内容", zhHant: "請輸入回覆內容", en: "Please enter a reply", ja: "返信内容を入力してください", ko: "답변 내용을 입력하세요" },
  statusOpen: { zh: "进行中", zhHant: "進行中", en: "Open", ja: "対応中", ko: "진행 중" },
  statusReplied: { zh: "已回复", zhHant: "已回覆", en: "Replied", ja: "返信済み", ko: "답변됨" },
  statusClosed: { zh: "已关闭", zhHant: "已關閉", en: "Closed", ja: "終了", ko: "닫힘" },
  admin: { zh: "客服", zhHant: "客服", en: "Support", ja: "サポート", ko: "지원" },
  me: { zh: "我", zhHant: "我", en: "Me", ja: "自分", ko: "나" },
};

// For each control the page script recognises, the labels the front-end may
// show for it. The order counts: callers that act on the first matching label
// (tile clicks) and nativeAliasesForLabel (first key holding a label) rely on it.
export const nativeLabelAliasTable = {
  account: ["我的账号", "我的帳號", "My Account", "Account", "Profile", "マイアカウント", "アカウント", "プロフィール", "내 계정", "계정", "프로필"],
  order: ["我的订单", "我的訂單", "My Orders", "My Order", "Orders", "Order", "注文", "注文履歴", "オーダー", "내 주문", "주문", "주문 내역"],
  ticket: ["工单系统", "工單系統", "我的工单", "我的工單", "工单", "工單", "Tickets", "Ticket", "My Tickets", "Support", "Support Tickets", "Help Center", "Customer Service", "Contact Support", "チケット", "サポート", "お問い合わせ", "ヘルプ", "티켓", "고객지원", "지원", "문의"],
  ruleMode: ["规则模式", "規則模式", "规则", "規則", "Rule Mode", "Rule", "Rules", "ルールモード", "ルール", "규칙 모드", "규칙"],
  globalMode: ["全局模式", "全域模式", "全局", "全域", "Global Mode", "Global", "グローバルモード", "グローバル", "글로벌 모드", "글로벌"],
  directMode: ["直连模式", "直連模式", "直连", "直連", "Direct Mode", "Direct", "ダイレクトモード", "ダイレクト", "직접 모드", "직접"],
  startup: ["开机启动", "開機啟動", "开机自启", "開機自啟", "启动时打开", "啟動時打開", "Launch at startup", "Start at login", "Open at login", "Auto Launch", "Startup", "ログイン時に起動", "起動時に開く", "自動起動", "로그인 시 시작", "시작 시 열기", "자동 시작"],
  tun: ["TUN模式", "TUN Mode", "TUN", "TUNモード", "TUN 모드"],
  logout: ["退出登录", "退出登入", "退出", "登出", "Log Out", "Logout", "Sign Out", "Sign out", "ログアウト", "로그아웃"],
  nodeRoute: ["节点线路", "節點線路", "Node Line", "Node Route", "Proxy Line", "Proxy Node", "Server Line", "Server", "Route", "Line", "ノード回線", "ノード", "サーバー", "回線", "노드 라인", "노드", "서버", "라인"],
  selectRoute: ["选择线路", "選擇線路", "Select Line", "Select Route", "Choose Line", "Choose Route", "Select Server", "Choose Server", "线路を選択", "ノードを選択", "サーバーを選択", "노드 선택", "서버 선택", "라인 선택"],
  autoSelect: ["自动选择", "自動選擇", "Auto Select", "Automatic", "Auto", "自動選択", "자동 선택"],
  currentSubscription: ["当前订阅", "目前訂閱", "Current Subscription", "Subscription", "Current Plan", "現在の購読", "購読", "現在のプラン", "현재 구독", "구독", "현재 플랜"],
  admin: ["管理员", "管理員", "Admin", "Administrator", "管理者", "관리자"],
  connect: ["连接", "連接", "Connect", "Connected", "Disconnect", "接続", "切断", "연결", "연결됨", "연결 끊기"],
  used: ["已使用", "已用", "Used", "使用済み", "사용됨"],
  valid: ["有效期", "到期", "Validity", "Valid Until", "Expires", "Expire", "有効期限", "期限", "만료", "유효기간"],
};

// The routing-mode labels, in the order the mode label pattern tries them.
export const nativeModeLabelTexts = [
  "规则模式", "規則模式", "规则", "規則", "Rule Mode", "Rule", "ルールモード", "ルール", "규칙 모드", "규칙",
  "全局模式", "全域模式", "全局", "全域", "Global Mode", "Global", "グローバルモード", "グローバル", "글로벌 모드", "글로벌",
  "直连模式", "直連模式", "直连", "直連", "Direct Mode", "Direct", "ダイレクトモード", "ダイレクト", "직접 모드", "직접",
];
