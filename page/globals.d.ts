// The globals the page script reads and keeps on window: those of the native
// host (the message handlers), of the front-end and its shell (the APIs it
// is given), and the page script's own state, kept on window so that it lasts
// as long as the document and is shared by every run of the script in it.

// A native message handler of the host (WebKit's script message handler).
interface NativeMessageHandler {
  postMessage(body: unknown): void;
}

// The page's copy of the native settings (the getSettings answer, merged).
interface NativeSettings {
  mode?: string;
  autoLaunch?: boolean;
  tun?: boolean;
  proxyEnabled?: boolean;
  [field: string]: unknown;
}

// The desktop client's API the front-end calls (installClashBridge).
interface NativeClashBridge {
  __nativeBridge?: boolean;
  __nativeBridgeVersion?: number;
  [member: string]: unknown;
}

// The Node-style process object the front-end reads.
interface NativeProcess {
  platform?: string;
  env?: Record<string, string>;
  cwd?: () => string;
  nextTick?: (fn: () => void) => void;
  [member: string]: unknown;
}

// The desktop shell's globals (remote.getGlobal).
interface NativeElectronGlobals {
  isQuit?: boolean;
  [name: string]: unknown;
}

// A proxy map as the core's controller answers GET /proxies (name -> entry).
type NativeProxyMap = Record<string, any>;

// A ticket as the ticket pages show it (nativeTicketRecord).
interface NativeTicket {
  raw: Record<string, unknown>;
  id: unknown;
  subject: string;
  message: string;
  level: unknown;
  status: unknown;
  updatedAt: unknown;
}

interface Window {
  // The native host: its message handlers where the page's world has them.
  webkit?: { messageHandlers?: Record<string, NativeMessageHandler | undefined> };
  // The install guard's marks.
  __LUMOX_NATIVE_BRIDGE_INSTALLED__?: unknown;
  __LUMOX_NATIVE__?: boolean;
  // Native code settles bridge calls through these.
  __nativeBridgeResolve?: (id: string, value: unknown) => void;
  __nativeBridgeReject?: (id: string, message?: string) => void;
  // Set by the host or the OSS configuration script before the page script runs.
  __LUMOX_API_BASE__?: unknown;
  __LUMOX_OSS_CONFIG__?: { api?: unknown; [field: string]: unknown } | null;
  __LUMOX_LANG__?: unknown;
  __nativeLanguage?: unknown;
  // The front-end's own crypto-js, when it has loaded it.
  CryptoJS?: typeof import("crypto-js");

  // What the page script gives the front-end.
  clash?: NativeClashBridge;
  __lumox?: Record<string, unknown>;
  process?: NativeProcess;
  require?: (id: string) => unknown;
  __electronGlobals?: NativeElectronGlobals;

  // Login state and subscription sync.
  __nativeVirtualFiles?: { auth_data: string; token: string; [key: string]: string };
  __nativeStorageLogged?: boolean;
  __nativeLastLoginToken?: string;
  __nativeLastLoginServerAuthData?: string;
  __nativeLastLoginLegacyAuthData?: string;
  __nativeLastLoginAuthData?: string;
  __nativeSubscribeSyncStarted?: boolean;
  __nativeSubscribeSyncedAddress?: string;
  __nativeSubscribeSyncQueue?: Promise<unknown>;

  // The clock check.
  __nativeTimeCheckPromise?: Promise<boolean>;
  __nativeLastTimeCheckAt?: number;
  __nativeLastTimeSkewMs?: number;
  __nativeTimeSkewAlertAt?: number;

  // Language.
  __nativeLocaleCache?: string;
  __nativeLocaleCacheAt?: number;

  // Settings, and the stop suppression around clicks on hidden tiles.
  __nativeSettingsCache?: NativeSettings;
  __nativeSuppressProxyStopUntil?: number;
  __nativeAutoLaunchElectronAt?: number;

  // The current node.
  __nativeLastProxyMap?: NativeProxyMap;
  __nativeLastSelectedProxy?: string;
  __nativeKnownProxyNames?: string[];
  __nativeProxyPatchTimers?: ReturnType<typeof setTimeout>[];
  __nativeRefreshingCurrentProxy?: boolean;
  __nativeLastProxyRefreshAt?: number;
  __nativeConnectBusy?: boolean;

  // The settings grid and its observer.
  __nativeSettingsCellHeight?: number;
  __nativeSettingsGridInstallTimer?: ReturnType<typeof setTimeout>;
  __nativeSettingsGridLastInstallAt?: number;
  __nativeSettingsGridObserver?: MutationObserver;
  __nativeStateToastTimer?: ReturnType<typeof setTimeout>;

  // Tickets.
  __nativeTicketItems?: NativeTicket[];
  __nativeTicketCurrent?: NativeTicket;

  // Click handlers and observers installed once per window.
  __nativeProxyClickSyncInstalled?: boolean;
  __nativeTrayChoiceSyncInstalled?: boolean;
  __nativeNodeReplacementSyncInstalled?: boolean;
  __nativeConnectClickSyncInstalled?: boolean;
  __nativeModeClickSyncInstalled?: boolean;
  __nativeStartupClickSyncInstalled?: boolean;
  __nativeTunClickSyncInstalled?: boolean;
  __nativeSettingsGridClickInstalled?: boolean;
  __nativeSettingsGridObserverInstalled?: boolean;
  __nativeTicketClickInstalled?: boolean;
}
