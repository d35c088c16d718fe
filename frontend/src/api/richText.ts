// The panel's free texts (notices, plan descriptions) as blocks to draw: a
// plan's JSON feature list, HTML, or Markdown. HTML is read in an inert
// document and only its text, structure and web links are kept.
import { parseMarkdown, safeHref, type Block, type Inline } from './markdown';

export interface Feature {
  text: string;
  supported: boolean;
}

// Xboard's plan editor stores features as [{"feature": "…", "support": true}].
export function featureList(content: string | null | undefined): Feature[] | null {
  const text = String(content ?? '').trim();
  if (!text.startsWith('[')) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return null;
    const features = parsed
      .filter((entry): entry is { feature: unknown; support?: unknown } => Boolean(entry) && typeof entry === 'object' && 'feature' in entry)
      .map((entry) => ({ text: String(entry.feature ?? '').trim(), supported: entry.support !== false && entry.support !== 0 }))
      .filter((feature) => feature.text);
    return features.length || parsed.length === 0 ? features : null;
  } catch {
    return null;
  }
}

const htmlTag = /<\/?(p|div|br|ul|ol|li|h[1-6]|strong|b|em|i|a|span|img|table|tr|td|hr|blockquote|pre|code)\b[^>]*>/i;

export function looksLikeHtml(content: string): boolean {
  return htmlTag.test(content);
}

function inlineOf(node: Node): Inline[] {
  return inlines(Array.from(node.childNodes));
}

function inlines(nodes: Node[]): Inline[] {
  const result: Inline[] = [];
  nodes.forEach((child) => {
    if (child.nodeType === Node.TEXT_NODE) {
      const text = (child.textContent || '').replace(/\s+/g, ' ');
      if (text) result.push({ type: 'text', text });
      return;
    }
    if (!(child instanceof Element)) return;
    const tag = child.tagName.toLowerCase();
    if (tag === 'script' || tag === 'style' || tag === 'template') return;
    if (tag === 'br') result.push({ type: 'break' });
    else if (tag === 'strong' || tag === 'b') result.push({ type: 'strong', children: inlineOf(child) });
    else if (tag === 'em' || tag === 'i') result.push({ type: 'em', children: inlineOf(child) });
    else if (tag === 'code') result.push({ type: 'code', text: child.textContent || '' });
    else if (tag === 'a') result.push({ type: 'link', href: safeHref(child.getAttribute('href') || ''), children: inlineOf(child) });
    else result.push(...inlineOf(child));
  });
  return result;
}

function hasText(inlines: Inline[]): boolean {
  return inlines.some((node) => node.type !== 'break' && (node.type === 'text' ? node.text.trim() !== '' : true));
}

function blocksOf(parent: Element, blocks: Block[]): void {
  let loose: Inline[] = [];
  const flush = () => {
    if (hasText(loose)) blocks.push({ type: 'paragraph', children: loose });
    loose = [];
  };
  parent.childNodes.forEach((child) => {
    if (!(child instanceof Element)) {
      if (child.nodeType === Node.TEXT_NODE) loose.push(...inlines([child]));
      return;
    }
    const tag = child.tagName.toLowerCase();
    const heading = /^h([1-6])$/.exec(tag);
    if (heading) {
      flush();
      blocks.push({ type: 'heading', level: Number(heading[1]), children: inlineOf(child) });
    } else if (tag === 'ul' || tag === 'ol') {
      flush();
      const items = [...child.children].filter((item) => item.tagName.toLowerCase() === 'li').map(inlineOf).filter(hasText);
      if (items.length) blocks.push({ type: 'list', ordered: tag === 'ol', items });
    } else if (tag === 'pre') {
      flush();
      blocks.push({ type: 'code', text: child.textContent || '' });
    } else if (tag === 'hr') {
      flush();
      blocks.push({ type: 'rule' });
    } else if (tag === 'p' || tag === 'blockquote' || tag === 'li') {
      flush();
      const children = inlineOf(child);
      if (hasText(children)) blocks.push({ type: 'paragraph', children });
    } else if (tag === 'div' || tag === 'section' || tag === 'article' || tag === 'table' || tag === 'tbody' || tag === 'tr' || tag === 'td') {
      flush();
      blocksOf(child, blocks);
    } else if (tag !== 'script' && tag !== 'style' && tag !== 'template') {
      loose.push(...inlines([child]));
    }
  });
  flush();
}

export function htmlBlocks(html: string): Block[] {
  // DOMParser documents run no script and load nothing.
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const blocks: Block[] = [];
  blocksOf(parsed.body, blocks);
  return blocks;
}

export function richBlocks(content: string | null | undefined): Block[] {
  const text = String(content ?? '');
  return looksLikeHtml(text) ? htmlBlocks(text) : parseMarkdown(text);
}
