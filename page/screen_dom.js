// @ts-check
// Shared helpers of the screen adaptations: visible texts, boxes, text nodes,
// the settings cache and the elements the page script draws itself.

// The elements the page script adds over the front-end, by id.
export const nativeSystemElementIds = ["__nativeSettingsGrid", "__nativeProxyPicker", "__nativeModePicker", "__nativeTicketPage",
  "__nativeStateToast"];

// The system font stack of everything the page script draws.
export const nativeFontStack = "-apple-system,BlinkMacSystemFont,Helvetica Neue,Arial,sans-serif";

// A look the front-end sets for the page script's elements (a "--lumox-…"
// custom property of the root element, resolved), else the fallback.
export function nativeThemeValue(name, fallback) {
  const root = document.documentElement;
  const value = root ? getComputedStyle(root).getPropertyValue(name).trim() : "";
  return value || fallback;
}

// The rendered text of an element; its text content where rendering is unknown.
export function nativeVisibleText(element) {
  if (!element) return "";
  const text = typeof element.innerText === "string" ? element.innerText : element.textContent;
  return text || "";
}

// The visible text with every run of white space made one space, trimmed.
export function nativeCollapsedText(element) {
  return nativeVisibleText(element).replace(/\s+/g, " ").trim();
}

export const nativeEmptyBox = { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };

// The element's box in CSS pixels.
export function nativeElementBox(element) {
  try {
    return element.getBoundingClientRect();
  } catch {
    return nativeEmptyBox;
  }
}

export function nativeWindowWidth() {
  return window.innerWidth || (document.documentElement && document.documentElement.clientWidth) || 0;
}

// Widest box a single tile may have: 360 px, or 48% of a wider window.
export function nativeTileMaxWidth() {
  return Math.max(360, nativeWindowWidth() * 0.48);
}

// The text nodes under root, in document order. From the body (the default)
// the page script's own screens are skipped: a picker of thousands of nodes
// would otherwise be walked by every search for a front-end label.
export function nativeTextNodes(root) {
  const start = root || document.body;
  if (!start) return [];
  const skipOwn = start === document.body || start === document.documentElement;
  const filter = skipOwn ? {
    acceptNode: (node) => (node.nodeType === 1 && nativeSystemElementIds.includes(node.id) ? NodeFilter.FILTER_REJECT
      : node.nodeType === 3 ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP),
  } : null;
  const walker = document.createTreeWalker(start, skipOwn ? NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT : NodeFilter.SHOW_TEXT, filter);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

// The element a click target stands for: the target itself, or the parent of a text node.
export function nativeElementFromTarget(target) {
  if (!target) return null;
  if (target.nodeType === 1) return target;
  return target.parentElement || null;
}

// Whether node lies inside the element with this id (the element itself included).
export function nativeInsideElementId(node, id) {
  const element = document.getElementById(id);
  return Boolean(element && node && element.contains(node));
}

// Whether node lies inside one of the page script's own screens.
export function nativeInsideSystemElement(node) {
  return nativeSystemElementIds.some((id) => nativeInsideElementId(node, id));
}

// Stops a click entirely: its default, its propagation and the other handlers.
export function nativeStopEvent(event) {
  event.preventDefault();
  event.stopPropagation();
  event.stopImmediatePropagation();
}

export function nativeErrorMessage(error) {
  if (error && typeof error === "object" && "message" in error) return String(error.message || "");
  return error == null ? "" : String(error);
}

// A new element with inline style text, attributes and text content; the
// text is set as text, never parsed as markup.
/**
 * @param {string} tag
 * @param {{ style?: string, attributes?: Record<string, unknown>, text?: unknown, className?: string }} [options]
 * @returns {HTMLElement}
 */
export function nativeElement(tag, { style, attributes, text, className } = {}) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (style) element.style.cssText = style;
  if (attributes) for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, String(value));
  if (text != null) element.textContent = String(text);
  return element;
}

