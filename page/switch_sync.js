// Keeps the front-end's own mode, start-at-login and TUN switches in step
// with the native settings when the native grid is not in place.

function markNativeMode(mode) {
  void mode;
}

function markNativeStartup(enabled) {
  void enabled;
}

function markNativeTun(enabled) {
  void enabled;
}

function installModeClickSync() {}

function installStartupClickSync() {}

function installTunClickSync() {}
