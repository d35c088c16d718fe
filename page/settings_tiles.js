// @ts-check
// Finding the front-end's tiles by their texts and boxes.

import { nativeCompactText, nativeLabelAliases, nativeTextEqualsAlias, nativeTextHasAlias } from "./localisation.js";
import {
  nativeElementBox, nativeInsideElementId, nativeTextNodes, nativeTileMaxWidth, nativeVisibleText,
} from "./screen_dom.js";

// Label keys whose texts name a tile of their own; a text holding two of
// them spans more than one tile.
export const nativeTileLabelKeys = ["account", "order", "ticket", "ruleMode", "globalMode", "directMode", "startup", "tun", "logout"];
export const nativeTileExtraTexts = ["HTTP:", "SOCKS:", "终端代理", "Terminal Proxy"];

export function nativeCompactLower(value) {
  return nativeCompactText(value).toLowerCase();
}

export function nativeIsModeLabel(label) {
  return ["ruleMode", "globalMode", "directMode"].some((key) => nativeTextEqualsAlias(label, key));
}

// Whether text is the text of one tile, the one labelled label: no other
// tile's label occurs in it. Entries that occur inside the label itself
// ("Account" inside "My Account", "TUN" inside "TUN Mode") belong to it.
export function nativeTileTextLooksSingle(text, label) {
  const value = nativeCompactLower(text);
  const own = nativeCompactLower(label);
  const skipModes = nativeIsModeLabel(label);
  const modeEntries = new Set(["ruleMode", "globalMode", "directMode"].flatMap((key) => nativeLabelAliases(key)).map(nativeCompactLower));
  const entries = [...nativeTileLabelKeys.flatMap((key) => nativeLabelAliases(key)), ...nativeTileExtraTexts].map(nativeCompactLower);
  const count = entries.filter((entry) => {
    if (!entry || (own && own.includes(entry))) return false;
    if (skipModes && modeEntries.has(entry)) return false;
    return value.includes(entry);
  }).length;
  return count === 0;
}

// Text nodes of the body whose text is label, outside the native grid.
export function nativeLabelTextNodes(label) {
  return nativeTextNodes().filter((node) => node.nodeValue.trim() !== "" &&
    nativeTextEqualsAlias(node.nodeValue, label) && !nativeInsideElementId(node, "__nativeSettingsGrid"));
}

// Whether element is one of at least three tiles of about its width in its parent.
export function nativeLooksLikeGridCell(element, box) {
  const parent = element.parentElement;
  if (!parent || parent.children.length < 3) return false;
  if (box.width < 70 || box.height < 70 || box.height > 220 || box.width > nativeTileMaxWidth()) return false;
  const tolerance = Math.max(24, box.width * 0.2);
  let alike = 0;
  for (const sibling of parent.children) {
    const siblingBox = nativeElementBox(sibling);
    if (siblingBox.width >= 70 && siblingBox.height >= 70 && Math.abs(siblingBox.width - box.width) < tolerance) alike += 1;
  }
  return alike >= 3;
}

export function findNativeGridCell(label) {
  for (const node of nativeLabelTextNodes(label)) {
    let level = node.parentElement;
    for (let depth = 0; depth < 10 && level; depth += 1, level = level.parentElement) {
      if (nativeLooksLikeGridCell(level, nativeElementBox(level)) && nativeTileTextLooksSingle(nativeVisibleText(level), label)) return level;
    }
  }
  return null;
}

export function findNativeSettingsTile(label) {
  const cell = findNativeGridCell(label);
  if (cell) return cell;
  for (const node of nativeLabelTextNodes(label)) {
    let found = null;
    let level = node.parentElement;
    for (let depth = 0; depth < 8 && level; depth += 1, level = level.parentElement) {
      const text = nativeVisibleText(level);
      if (!nativeTextHasAlias(text, label)) continue;
      const box = nativeElementBox(level);
      if (box.width < 70 || box.height < 55 || box.height > 220 || box.width > nativeTileMaxWidth()) continue;
      if (nativeTileTextLooksSingle(text, label)) found = level;
    }
    if (found) return found;
  }
  return null;
}

export function findNativeLabelElement(root, label) {
  const node = nativeTextNodes(root).find((candidate) => candidate.nodeValue.trim() !== "" && nativeTextEqualsAlias(candidate.nodeValue, label));
  return node ? node.parentElement : null;
}

export function replaceNativeTileText(root, pattern, text) {
  for (const node of nativeTextNodes(root)) {
    const next = node.nodeValue.replace(pattern, text);
    if (next !== node.nodeValue) node.nodeValue = next;
  }
}
