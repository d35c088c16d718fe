// @ts-check
// The current node: a second shaping of every proxy map the page receives,
// the remembered choice, and writing the chosen node's name into the page.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeServiceGroupName } from "./build_settings.js";
import { nativeTextEqualsAlias, nativeTextHasAlias } from "./localisation.js";
import { nativeCollapsedText, nativeErrorMessage, nativeInsideSystemElement, nativeTextNodes } from "./screen_dom.js";

// Group names tried first for the main group (the "SELECT" alias, the group
// a picked node is selected in): the service's own, "Proxy", "🚀 节点选择", the
// first selector GLOBAL lists (a panel's groups in their order) and GLOBAL
// last, as rule mode routes through the subscription's groups. The current
// node and the node list are read from the same groups, "SELECT" second.
export function nativeMainGroupNames(proxies) {
  const global = proxies.GLOBAL;
  const listed = isNativeProxyObject(global) && Array.isArray(global.all)
    ? global.all.find((member) => typeof member === "string" && isNativeSelector(proxies[member]))
    : undefined;
  return [nativeServiceGroupName, "Proxy", "🚀 节点选择", ...(listed ? [listed] : []), "GLOBAL"];
}

export function nativeReadGroupNames(proxies) {
  const [service, ...rest] = nativeMainGroupNames(proxies);
  return [service, "SELECT", ...rest];
}

// The group a picked node is selected in: the first main group name that is a
// selector with members in the last proxy map the page shaped (its "SELECT"
// aside, which may be a copy), else "SELECT", which the native side resolves.
export function nativeMainProxyGroup() {
  const proxies = window.__nativeLastProxyMap;
  if (!isNativeProxyObject(proxies)) return "SELECT";
  const hasMembers = (key) => isNativeSelector(proxies[key]) && Array.isArray(proxies[key].all) && proxies[key].all.length > 0;
  return nativeMainGroupNames(proxies).find(hasMembers) || "SELECT";
}

// Pseudo-nodes that subscriptions add: automatic choice, fallback, built-in
// outbounds, and notices of traffic, reset and expiry.
export const nativeHiddenExactNames = ["故障转移", "故障轉移", "Fallback", "DIRECT", "REJECT"];
export const nativeHiddenNamePrefixes = ["剩余流量", "剩餘流量", "距离下次重置", "距離下次重置", "下次重置", "套餐到期",
  "Remaining Traffic", "Next Reset", "Reset", "Plan Expires", "Expires"].map((prefix) => prefix.toLowerCase());

// Region words that, after a flag emoji, mark a text as a node name.
export const nativeRegionWords = ["美国", "日本", "香港", "新加坡", "德国", "法国", "越南", "印尼", "印度", "马来", "韩国",
  "俄罗斯", "泰国", "悉尼", "IEPL", "专线"];

export function shouldHideProxyChoice(name) {
  const text = String(name == null ? "" : name).trim();
  if (!text) return false;
  if (nativeTextEqualsAlias(text, "autoSelect")) return true;
  if (nativeHiddenExactNames.includes(text)) return true;
  const lower = text.toLowerCase();
  return nativeHiddenNamePrefixes.some((prefix) => lower.startsWith(prefix));
}

export function isNativeProxyObject(entry) {
  return Boolean(entry) && typeof entry === "object" && !Array.isArray(entry);
}

export function isNativeSelector(entry) {
  return isNativeProxyObject(entry) && String(entry.type || "").toLowerCase() === "selector";
}

export function filterProxyChoicesForClient(proxies) {
  const filtered = {};
  for (const [key, entry] of Object.entries(proxies)) {
    if (shouldHideProxyChoice(key)) continue;
    if (!isNativeProxyObject(entry)) {
      filtered[key] = entry;
      continue;
    }
    if (shouldHideProxyChoice(entry.name)) continue;
    const copy = { ...entry };
    if (Array.isArray(entry.all)) copy.all = entry.all.filter((member) => !shouldHideProxyChoice(member));
    if (shouldHideProxyChoice(copy.now)) copy.now = (Array.isArray(copy.all) && copy.all[0]) || "";
    filtered[key] = copy;
  }
  return filtered;
}

export function normalizeMihomoProxiesForClient(proxies) {
  if (!isNativeProxyObject(proxies)) return proxies;
  const filtered = filterProxyChoicesForClient(proxies);
  window.__nativeLastProxyMap = filtered;
  if (Object.prototype.hasOwnProperty.call(filtered, "SELECT")) return filtered;
  const hasMembers = (key) => isNativeSelector(filtered[key]) && Array.isArray(filtered[key].all) && filtered[key].all.length > 0;
  const source = nativeMainGroupNames(filtered).find(hasMembers) || Object.keys(filtered).find(hasMembers);
  if (source) {
    filtered.SELECT = { ...filtered[source], name: "SELECT" };
    nativeLog("native.proxy.alias: SELECT->" + source);
  }
  return filtered;
}

// The remembered node name, trimmed; "" when there is none or it is hidden.
export function rememberedNativeProxyName() {
  let name = window.__nativeLastSelectedProxy;
  if (!name) {
    try {
      name = window.localStorage.getItem("__nativeLastSelectedProxy");
    } catch {
      name = "";
    }
  }
  const text = String(name || "").trim();
  return text && !shouldHideProxyChoice(text) ? text : "";
}

export function rememberNativeProxyName(name) {
  window.__nativeLastSelectedProxy = name;
  try {
    window.localStorage.setItem("__nativeLastSelectedProxy", name);
  } catch {
    // Without storage the choice lasts for this document only.
  }
}

export function rememberSelectedProxyFromArgs(args) {
  const list = args == null ? [] : Array.from(args);
  const [first, second] = list;
  let name = "";
  if (typeof second === "string" && second !== "") {
    name = second;
  } else if (typeof first === "string" && first !== "" && !/^https?:\/\//i.test(first)) {
    name = first;
  } else if (isNativeProxyObject(first)) {
    for (const field of ["name", "proxy", "proxyName", "proxy_name", "server", "value", "key", "node", "selected"]) {
      const value = first[field];
      if (value != null && String(value) !== "") {
        name = String(value);
        break;
      }
    }
  }
  if (!name) return;
  rememberNativeProxyName(name);
  patchDisplayedProxyName(name);
}

export function applyRememberedSelectedProxy(proxies) {
  const name = rememberedNativeProxyName();
  if (!name || !isNativeProxyObject(proxies)) return proxies;
  for (const entry of Object.values(proxies)) {
    if (isNativeSelector(entry) && Array.isArray(entry.all) && entry.all.includes(name)) entry.now = name;
  }
  return proxies;
}

export function applySelectedProxyToConfig(config) {
  const result = config || {};
  const name = rememberedNativeProxyName();
  if (!name || typeof result !== "object") return result;
  for (const field of ["nodeName", "proxyName", "currentProxyName", "selectedProxy", "currentNode", "node"]) result[field] = name;
  return result;
}

// The entries of the preferred groups (in order), then every selector in map order.
export function nativeGroupCandidates(servers) {
  const preferred = nativeReadGroupNames(servers).map((key) => servers[key]).filter(isNativeProxyObject);
  const selectors = Object.values(servers).filter(isNativeSelector);
  return { preferred, selectors };
}

export function currentProxyFromServers(servers) {
  if (!isNativeProxyObject(servers)) return "";
  const { preferred, selectors } = nativeGroupCandidates(servers);
  const usable = (entry) => entry.now && !shouldHideProxyChoice(entry.now);
  const group = preferred.find(usable) || selectors.find(usable);
  return group ? String(group.now) : "";
}

export function rememberKnownProxyNamesFromServers(servers) {
  if (!isNativeProxyObject(servers)) return;
  const { preferred, selectors } = nativeGroupCandidates(servers);
  const withList = (entry) => Array.isArray(entry.all);
  const group = preferred.find(withList) || selectors.find(withList);
  if (!group) return;
  window.__nativeKnownProxyNames = group.all
    .map((name) => String(name == null ? "" : name))
    .filter((name) => name.trim() !== "" && !shouldHideProxyChoice(name));
}

export function rememberCurrentProxyFromServers(servers) {
  rememberKnownProxyNamesFromServers(servers);
  const current = currentProxyFromServers(servers);
  if (current) {
    rememberNativeProxyName(current);
    patchDisplayedProxyName(current);
    scheduleProxyNamePatch("servers");
  }
  return servers;
}

export function nativeKnownProxyNames() {
  return Array.isArray(window.__nativeKnownProxyNames) ? window.__nativeKnownProxyNames : [];
}

export function textLooksLikeProxyName(text) {
  const value = String(text == null ? "" : text).trim();
  if (!value || nativeTextEqualsAlias(value, "nodeRoute")) return false;
  const stripped = value.replace(/…+$/, "");
  const known = nativeKnownProxyNames();
  if (known.some((name) => value === name || value.includes(name) || (stripped !== "" && name.startsWith(stripped)))) return true;
  return /^[\u{1F1E6}-\u{1F1FF}]/u.test(value) && nativeRegionWords.some((word) => value.includes(word));
}

// Replaces a text node's text by name, keeping its surrounding white space.
export function replaceNativeTextKeepingSpace(node, name) {
  const match = /^(\s*)[\s\S]*?(\s*)$/.exec(node.nodeValue);
  node.nodeValue = match[1] + name + match[2];
}

export function patchDisplayedProxyName(name) {
  const text = String(name == null ? "" : name).trim();
  if (!text || shouldHideProxyChoice(text) || !document.body) return;
  const nodes = nativeTextNodes().filter((node) => !nativeInsideSystemElement(node));
  for (const node of nodes) {
    const value = node.nodeValue.trim();
    if (value && (nativeTextEqualsAlias(value, "autoSelect") || nativeTextEqualsAlias(value, "selectRoute"))) {
      replaceNativeTextKeepingSpace(node, text);
    }
  }
  // The card: from each of up to 8 node-line labels, the nearest of 5 levels
  // that holds the label and a node text (the label's own parent often holds
  // the label alone).
  const cardLabels = nodes.filter((node) => nativeTextEqualsAlias(node.nodeValue.trim(), "nodeRoute")).slice(0, 8);
  for (const labelNode of cardLabels) {
    let level = labelNode.parentElement;
    for (let depth = 0; depth < 5 && level; depth += 1, level = level.parentElement) {
      const visible = nativeCollapsedText(level);
      if (!visible || visible.length > 180 || !nativeTextHasAlias(visible, "nodeRoute")) continue;
      const target = nativeTextNodes(level).find((node) => {
        const value = node.nodeValue.trim();
        return value && !nativeTextEqualsAlias(value, "nodeRoute") &&
          (nativeTextEqualsAlias(value, "selectRoute") || textLooksLikeProxyName(value));
      });
      if (!target) continue;
      if (target.nodeValue.trim() !== text) replaceNativeTextKeepingSpace(target, text);
      break;
    }
  }
}

export function scheduleProxyNamePatch(reason) {
  void reason; // a label for the caller's reading only
  if (!rememberedNativeProxyName()) return;
  const timers = Array.isArray(window.__nativeProxyPatchTimers) ? window.__nativeProxyPatchTimers : [];
  timers.forEach((timer) => clearTimeout(timer));
  window.__nativeProxyPatchTimers = [80, 350, 900].map((delay) => setTimeout(() => {
    const name = rememberedNativeProxyName();
    if (name) patchDisplayedProxyName(name);
  }, delay));
}

// Asks the native side for the node map and shapes and remembers it.
export function fetchNativeServers() {
  return callNative("getServers", []).then((servers) => {
    const shaped = applyRememberedSelectedProxy(normalizeMihomoProxiesForClient(servers));
    rememberCurrentProxyFromServers(shaped);
    return shaped;
  });
}

export function refreshDisplayedCurrentProxy() {
  const now = Date.now();
  if (window.__nativeRefreshingCurrentProxy) return;
  if (window.__nativeLastProxyRefreshAt && now - window.__nativeLastProxyRefreshAt < 1200) return;
  window.__nativeRefreshingCurrentProxy = true;
  window.__nativeLastProxyRefreshAt = now;
  fetchNativeServers()
    .catch((error) => nativeLog("native.proxy.refresh.error: " + nativeErrorMessage(error)))
    .finally(() => {
      window.__nativeRefreshingCurrentProxy = false;
    });
}
