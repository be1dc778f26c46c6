// One of the overview's transaction lists: heading, type filter, search, the
// rows of the shown page (or why there are none) and the pager.
import { useMemo, useState, type ReactNode } from 'react';
import { Pager } from '../../widgets/Pager';
import { SearchBox } from '../../widgets/SearchBox';
import { foldedSearchTexts } from '../../widgets/paged-search';
import { TypeFilter, type TypeFilterOption } from '../../widgets/TypeFilter';
import { initialListView, listPage, withFilter, withListPage, withSearchText } from './list-view';

export interface TxListSectionProps<T, F extends string> {
  title: string;
  entries: readonly T[];
  /** Shown instead of everything else while the list has no entries. */
  emptyText: string;
  /** Rows are dimmed while a visible refresh runs. */
  dimmed: boolean;
  /** The filter that shows every entry; the list starts with it. */
  allFilter: F;
  /** Null hides the type filter. */
  filterOptions: TypeFilterOption<F>[] | null;
  filter: (entries: readonly T[], filter: F) => readonly T[];
  keyOf: (entry: T) => string;
  /** The entry's label, searched with its key. */
  labelOf?: (entry: T) => string | undefined;
  noMatchText: (query: string, filter: F) => string;
  renderRow: (entry: T) => ReactNode;
}

/** Keeps its own filter, search and page, so an input redraws this list
 *  alone; mount it anew (a new `key`) to start over for another wallet. */
export function TxListSection<T, F extends string>(props: TxListSectionProps<T, F>) {
  const { title, entries, filterOptions, keyOf, labelOf } = props;
  const [view, onView] = useState(() => initialListView(props.allFilter));
  const headingId = `list-${title.toLowerCase()}`;
  // Keys and labels are folded once per list, not on every keystroke.
  const folded = useMemo(() => foldedSearchTexts(entries, keyOf, labelOf), [entries, keyOf, labelOf]);
  const shown = listPage(
    entries,
    view,
    props.filter,
    (entry) => folded.get(entry)?.key ?? '',
    (entry) => folded.get(entry)?.label,
  );
  return (
    <section className="tx-list" aria-labelledby={headingId}>
      <div className="tx-list-head">
        <h2 id={headingId} className="tx-list-title">
          {title}
        </h2>
        {entries.length > 0 && <span className="tx-list-count">{entries.length}</span>}
      </div>
      {entries.length === 0 ? (
        <p className="tx-list-empty">{props.emptyText}</p>
      ) : (
        <>
          <div className="tx-list-tools">
            {filterOptions && (
              <TypeFilter value={view.filter} options={filterOptions} onChange={(f) => onView(withFilter(view, f))} />
            )}
            <SearchBox
              value={view.search.query}
              matches={shown.total}
              onChange={(query) => onView(withSearchText(view, query))}
            />
          </div>
          {shown.rows.length === 0 ? (
            <p className="tx-list-empty">{props.noMatchText(view.search.query, view.filter)}</p>
          ) : (
            <ul className={`tx-rows${props.dimmed ? ' tx-rows-dimmed' : ''}`} aria-busy={props.dimmed || undefined}>
              {shown.rows.map((row, i) => (
                <li key={keyOf(row) || `row-${i}`} className="tx-row">
                  {props.renderRow(row)}
                </li>
              ))}
            </ul>
          )}
          <Pager
            page={shown.page}
            pageCount={shown.pageCount}
            label={`${title} pages`}
            onPage={(page) => onView(withListPage(view, page))}
          />
        </>
      )}
    </section>
  );
}
