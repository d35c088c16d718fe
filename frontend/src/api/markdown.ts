// A small Markdown reader for the panel's notices and plan descriptions. It
// gives a tree of headings, paragraphs, lists, emphasis, code and links that
// the screens draw as elements and text nodes: nothing in the source ever
// becomes markup, so HTML or script written into it shows as plain text.
export type Inline =
  | { type: 'text'; text: string }
  | { type: 'break' }
  | { type: 'strong'; children: Inline[] }
  | { type: 'em'; children: Inline[] }
  | { type: 'code'; text: string }
  // `href` is null when the target is not a web or mail address: the text
  // stays, the link does not.
  | { type: 'link'; href: string | null; children: Inline[] };

export type Block =
  | { type: 'heading'; level: number; children: Inline[] }
  | { type: 'paragraph'; children: Inline[] }
  | { type: 'list'; ordered: boolean; items: Inline[][] }
  | { type: 'code'; text: string }
  | { type: 'rule' };

// Only addresses the user's browser can open safely are kept as links.
export function safeHref(target: string): string | null {
  const href = target.trim();
  return /^(https?:\/\/|mailto:)/i.test(href) ? href : null;
}

function pushText(nodes: Inline[], text: string): void {
  if (!text) return;
  const last = nodes[nodes.length - 1];
  if (last?.type === 'text') last.text += text;
  else nodes.push({ type: 'text', text });
}

// The position of the closing `marker` after `from`, not escaped, with some
// text between; -1 when there is none.
function closing(source: string, marker: string, from: number): number {
  for (let at = source.indexOf(marker, from + 1); at !== -1; at = source.indexOf(marker, at + 1)) {
    if (source[at - 1] !== '\\' && at > from) return at;
  }
  return -1;
}

const wordCharacter = /[\p{L}\p{N}]/u;

export function parseInline(source: string): Inline[] {
  const nodes: Inline[] = [];
  let i = 0;
  while (i < source.length) {
    const rest = source.slice(i);
    const char = source[i];
    if (char === '\\' && i + 1 < source.length && /[\\`*_[\]()#+\-.!<>]/.test(source[i + 1])) {
      pushText(nodes, source[i + 1]);
      i += 2;
      continue;
    }
    if (char === '`') {
      const end = closing(source, '`', i);
      if (end > i + 1) {
        nodes.push({ type: 'code', text: source.slice(i + 1, end) });
        i = end + 1;
        continue;
      }
    }
    if (rest.startsWith('**') || rest.startsWith('__')) {
      const marker = rest.slice(0, 2);
      const end = closing(source, marker, i + 1);
      if (end > i + 2) {
        nodes.push({ type: 'strong', children: parseInline(source.slice(i + 2, end)) });
        i = end + 2;
        continue;
      }
    }
    // A single "_" inside a word (snake_case) is not emphasis.
    if ((char === '*' || char === '_') && !(char === '_' && i > 0 && wordCharacter.test(source[i - 1]))) {
      const end = closing(source, char, i);
      const after = source[end + 1] ?? '';
      if (end > i + 1 && source[i + 1] !== ' ' && !(char === '_' && wordCharacter.test(after))) {
        nodes.push({ type: 'em', children: parseInline(source.slice(i + 1, end)) });
        i = end + 1;
        continue;
      }
    }
    if (char === '[') {
      const link = /^\[([^\]]*)\]\(([^()\s]*(?:\([^()\s]*\)[^()\s]*)*)(?:\s+"[^"]*")?\)/.exec(rest);
      if (link) {
        nodes.push({ type: 'link', href: safeHref(link[2]), children: parseInline(link[1] || link[2]) });
        i += link[0].length;
        continue;
      }
    }
    const bare = /^(?:<)?(https?:\/\/[^\s<>()]+[^\s<>().,;:!?'"，。；：！？])(>)?/.exec(rest);
    if (bare && (i === 0 || !wordCharacter.test(source[i - 1]))) {
      nodes.push({ type: 'link', href: bare[1], children: [{ type: 'text', text: bare[1] }] });
      i += bare[0].length;
      continue;
    }
    pushText(nodes, char);
    i += 1;
  }
  return nodes;
}

const listItem = /^\s{0,3}(?:([-*+])|(\d{1,9})[.)])\s+(.*)$/;

export function parseMarkdown(source: string | null | undefined): Block[] {
  const lines = String(source ?? '').replace(/\r\n?/g, '\n').split('\n');
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  // Asserted, not annotated: the closures below change it.
  let list = null as { ordered: boolean; items: string[][] } | null;

  const endParagraph = () => {
    if (!paragraph.length) return;
    const children: Inline[] = [];
    paragraph.forEach((line, index) => {
      if (index > 0) children.push({ type: 'break' });
      children.push(...parseInline(line));
    });
    blocks.push({ type: 'paragraph', children });
    paragraph = [];
  };
  const endList = () => {
    if (!list) return;
    blocks.push({ type: 'list', ordered: list.ordered, items: list.items.map((item) => parseInline(item.join(' '))) });
    list = null;
  };

  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index];
    const trimmed = line.trim();
    if (!trimmed) {
      endParagraph();
      endList();
      continue;
    }
    if (/^(`{3,}|~{3,})/.test(trimmed)) {
      endParagraph();
      endList();
      const fence = trimmed.slice(0, 3);
      const body: string[] = [];
      for (index += 1; index < lines.length && !lines[index].trim().startsWith(fence); index += 1) body.push(lines[index]);
      blocks.push({ type: 'code', text: body.join('\n') });
      continue;
    }
    const heading = /^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$/.exec(line);
    if (heading) {
      endParagraph();
      endList();
      blocks.push({ type: 'heading', level: heading[1].length, children: parseInline(heading[2]) });
      continue;
    }
    if (/^\s{0,3}([-*_])(\s*\1){2,}\s*$/.test(line)) {
      endParagraph();
      endList();
      blocks.push({ type: 'rule' });
      continue;
    }
    const item = listItem.exec(line);
    if (item) {
      endParagraph();
      const ordered = item[2] !== undefined;
      if (list && list.ordered !== ordered) endList();
      list ??= { ordered, items: [] };
      list.items.push([item[3]]);
      continue;
    }
    if (list && /^\s+/.test(line)) {
      list.items[list.items.length - 1].push(trimmed);
      continue;
    }
    endList();
    paragraph.push(trimmed.replace(/^>\s?/, ''));
  }
  endParagraph();
  endList();
  return blocks;
}

// The blocks' words as one line of plain text, for a short preview.
export function plainText(blocks: Block[]): string {
  const inline = (nodes: Inline[]): string =>
    nodes
      .map((node) => {
        if (node.type === 'text' || node.type === 'code') return node.text;
        if (node.type === 'break') return ' ';
        return inline(node.children);
      })
      .join('');
  return blocks
    .map((block) => {
      if (block.type === 'heading' || block.type === 'paragraph') return inline(block.children);
      if (block.type === 'list') return block.items.map(inline).join(' · ');
      if (block.type === 'code') return block.text;
      return '';
    })
    .filter((text) => text.trim())
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
}
