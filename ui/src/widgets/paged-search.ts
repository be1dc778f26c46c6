// Search and paging of a transaction list: the typed text narrows the list to
// entries whose key holds every hex term in order; ten rows per page.

export const ROWS_PER_PAGE = 10;

/** The search text and wanted page of one list. */
export interface PagedSearch {
  query: string;
  /** Wanted page, from 1; shown clamped to the pages there are. */
  page: number;
}

export const EMPTY_SEARCH: PagedSearch = { query: '', page: 1 };

/** A new query starts again at page 1. */
export function withQuery(search: PagedSearch, query: string): PagedSearch {
  return query === search.query ? search : { query, page: 1 };
}

export function withPage(search: PagedSearch, page: number): PagedSearch {
  return page === search.page ? search : { ...search, page };
}

/** The query lower-cased and split at every run of non-hex characters. */
export function searchTerms(query: string): string[] {
  return query.toLowerCase().split(/[^0-9a-f]+/).filter(Boolean);
}

/** True when `key` holds every term, each at or after the end of the one
 *  before it. No terms match every key. */
export function keyMatches(key: string, terms: readonly string[]): boolean {
  const text = key.toLowerCase();
  let from = 0;
  for (const term of terms) {
    const at = text.indexOf(term, from);
    if (at < 0) return false;
    from = at + term.length;
  }
  return true;
}

export interface PageView<T> {
  /** The rows of the shown page, at most ten. */
  rows: T[];
  /** Number of matching entries. */
  total: number;
  /** The shown page: the wanted one, at most `pageCount`. */
  page: number;
  pageCount: number;
}

/** The shown page of `entries` under `search`, each entry's key given by
 *  `keyOf`. */
export function pageView<T>(entries: readonly T[], keyOf: (entry: T) => string, search: PagedSearch): PageView<T> {
  const terms = searchTerms(search.query);
  const matches = terms.length === 0 ? entries : entries.filter((entry) => keyMatches(keyOf(entry), terms));
  const pageCount = Math.max(1, Math.ceil(matches.length / ROWS_PER_PAGE));
  const page = Math.min(Math.max(1, search.page), pageCount);
  const start = (page - 1) * ROWS_PER_PAGE;
  return { rows: matches.slice(start, start + ROWS_PER_PAGE), total: matches.length, page, pageCount };
}
