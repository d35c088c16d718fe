// The current node: shaping of every proxy map the page receives, the
// remembered choice, and writing the chosen node's name into the page.

function normalizeMihomoProxiesForClient(proxies) {
  return proxies;
}

function applyRememberedSelectedProxy(proxies) {
  return proxies;
}

function rememberSelectedProxyFromArgs(args) {
  void args;
}

function applySelectedProxyToConfig(config) {
  return config || {};
}

function rememberCurrentProxyFromServers(servers) {
  return servers;
}

function scheduleProxyNamePatch(reason) {
  void reason;
}

function refreshDisplayedCurrentProxy() {}
