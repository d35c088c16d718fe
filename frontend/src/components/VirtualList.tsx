// A list of fixed-height rows that renders only the rows in view (plus a
// few either side), so that lists of many thousand rows scroll smoothly.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

const OVERSCAN = 6;

export function VirtualList<T>({
  items,
  rowHeight,
  renderRow,
  rowKey,
  scrollToIndex,
  class: className,
}: {
  items: T[];
  rowHeight: number;
  renderRow: (item: T, index: number) => ComponentChildren;
  rowKey: (item: T) => string;
  scrollToIndex?: number;
  class?: string;
}) {
  const viewport = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(0);

  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element) return;
    setHeight(element.clientHeight);
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Bring the given row into view once, when the list first has it.
  const scrolledFor = useRef(-1);
  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element || scrollToIndex === undefined || scrollToIndex < 0 || scrolledFor.current === scrollToIndex) return;
    if (scrollToIndex >= items.length) return;
    scrolledFor.current = scrollToIndex;
    const top = scrollToIndex * rowHeight;
    const viewHeight = element.clientHeight;
    if (top < element.scrollTop || top + rowHeight > element.scrollTop + viewHeight) {
      element.scrollTop = Math.max(0, top - (viewHeight - rowHeight) / 2);
      setScrollTop(element.scrollTop);
    }
  }, [scrollToIndex, items.length]);

  const viewHeight = height || 480;
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const last = Math.min(items.length, Math.ceil((scrollTop + viewHeight) / rowHeight) + OVERSCAN);
  const rows: ComponentChildren[] = [];
  for (let index = first; index < last; index += 1) {
    const item = items[index];
    rows.push(
      <div key={rowKey(item)} class="virtual-row" style={{ transform: `translateY(${index * rowHeight}px)`, height: `${rowHeight}px` }}>
        {renderRow(item, index)}
      </div>,
    );
  }

  return (
    <div
      ref={viewport}
      class={className ? `virtual-list ${className}` : 'virtual-list'}
      onScroll={(event) => setScrollTop((event.currentTarget as HTMLDivElement).scrollTop)}
    >
      <div class="virtual-content" style={{ height: `${items.length * rowHeight}px` }}>
        {rows}
      </div>
    </div>
  );
}
