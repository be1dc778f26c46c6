// Page buttons under a list: first, previous, the pages around the current
// one, next, last, and a small field to jump to a typed page.
import { useState, type KeyboardEvent } from 'react';
import { clampPage, pageDigits, pageFromDigits, pagerItems } from './pager-pages';
import './list-widgets.css';

export interface PagerProps {
  page: number;
  pageCount: number;
  onPage: (page: number) => void;
  /** Names the pager's navigation landmark, e.g. "Received pages". */
  label?: string;
}

const GAP = '·\u200a·\u200a·';

export function Pager({ page, pageCount, onPage, label = 'Pages' }: PagerProps) {
  const [typed, setTyped] = useState('');
  if (pageCount <= 1) return null;
  const go = (target: number) => onPage(clampPage(target, pageCount));
  const onFirst = page <= 1;
  const onLast = page >= pageCount;
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      const target = pageFromDigits(typed, pageCount);
      if (target !== null) go(target);
      setTyped('');
    } else if (event.key === 'Escape') {
      setTyped('');
    }
  };
  return (
    <nav className="pager" aria-label={label}>
      <div className="pager-pages">
        <button type="button" className="pager-step" aria-label="First page" disabled={onFirst} onClick={() => go(1)}>
          «
        </button>
        <button type="button" className="pager-step" aria-label="Previous page" disabled={onFirst} onClick={() => go(page - 1)}>
          ‹
        </button>
        {pagerItems(page, pageCount).map((item, i) =>
          item === 'gap' ? (
            <span key={`gap-${i}`} className="pager-gap" aria-hidden="true">
              {GAP}
            </span>
          ) : (
            <button
              key={item}
              type="button"
              className="pager-page"
              aria-label={`Page ${item}`}
              aria-current={item === page ? 'page' : undefined}
              onClick={() => go(item)}
            >
              {item}
            </button>
          ),
        )}
        <button type="button" className="pager-step" aria-label="Next page" disabled={onLast} onClick={() => go(page + 1)}>
          ›
        </button>
        <button type="button" className="pager-step" aria-label="Last page" disabled={onLast} onClick={() => go(pageCount)}>
          »
        </button>
      </div>
      <label className="pager-goto">
        <span>go to</span>
        <input
          type="text"
          inputMode="numeric"
          value={typed}
          placeholder={String(page)}
          title={`Type a page and press Enter (1 to ${pageCount})`}
          aria-label={`Go to page, 1 to ${pageCount}. Press Enter to go.`}
          onChange={(event) => setTyped(pageDigits(event.target.value))}
          onKeyDown={onKeyDown}
        />
        <span>of {pageCount}</span>
      </label>
    </nav>
  );
}
