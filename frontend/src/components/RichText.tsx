import type { ComponentChildren } from 'preact';
import { openExternal } from '../platform/desktop';
import type { Block, Inline } from '../api/markdown';

// Draws blocks from lib/markdown or lib/richText as elements and text nodes
// only. A link opens in the user's browser; one whose target is not a web or
// mail address shows its text alone.
function InlineNodes({ nodes }: { nodes: Inline[] }) {
  return (
    <>
      {nodes.map((node, index): ComponentChildren => {
        switch (node.type) {
          case 'text':
            return node.text;
          case 'break':
            return <br key={index} />;
          case 'strong':
            return (
              <strong key={index}>
                <InlineNodes nodes={node.children} />
              </strong>
            );
          case 'em':
            return (
              <em key={index}>
                <InlineNodes nodes={node.children} />
              </em>
            );
          case 'code':
            return <code key={index}>{node.text}</code>;
          case 'link': {
            const href = node.href;
            if (!href) return <InlineNodes key={index} nodes={node.children} />;
            return (
              <a
                key={index}
                href={href}
                class="rich-link"
                rel="noopener noreferrer"
                onClick={(event) => {
                  event.preventDefault();
                  event.stopPropagation();
                  openExternal(href);
                }}
              >
                <InlineNodes nodes={node.children} />
              </a>
            );
          }
        }
      })}
    </>
  );
}

function BlockNode({ block }: { block: Block }) {
  switch (block.type) {
    case 'heading': {
      const Tag = `h${Math.min(6, block.level + 2)}` as 'h3';
      return (
        <Tag class="rich-heading">
          <InlineNodes nodes={block.children} />
        </Tag>
      );
    }
    case 'paragraph':
      return (
        <p>
          <InlineNodes nodes={block.children} />
        </p>
      );
    case 'list': {
      const Tag = block.ordered ? 'ol' : 'ul';
      return (
        <Tag>
          {block.items.map((item, index) => (
            <li key={index}>
              <InlineNodes nodes={item} />
            </li>
          ))}
        </Tag>
      );
    }
    case 'code':
      return <pre>{block.text}</pre>;
    case 'rule':
      return <hr />;
  }
}

export function RichText({ blocks, class: className }: { blocks: Block[]; class?: string }) {
  return (
    <div class={className ? `rich ${className}` : 'rich'}>
      {blocks.map((block, index) => (
        <BlockNode key={index} block={block} />
      ))}
    </div>
  );
}
