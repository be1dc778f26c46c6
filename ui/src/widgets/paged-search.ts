// Search and paging of a transaction list: the typed text narrows the list to
// entries whose key holds every hex term in order, or whose label holds the
// text; ten rows per page.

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

/** A query read once for a whole list. */
export interface SearchQuery {
  /** Hex terms for the key; empty when the text is not an id's (it holds a
   *  letter beyond a–f), so a word is looked for in labels only. */
  terms: string[];
  /** The text lower-cased, trimmed and its white space folded: what a label
   *  must hold. */
  text: string;
}

export function searchQuery(query: string): SearchQuery {
  const text = query.trim().replace(/\s+/gu, ' ').toLowerCase();
  const idLike = !/[^\P{L}a-f]/u.test(text);
  return { terms: idLike ? searchTerms(text) : [], text };
}

/** True when `key` holds the query's hex terms in order or `label` holds
 *  its text; an empty query matches every entry. */
export function entryMatches(key: string, label: string | undefined, query: SearchQuery): boolean {
  if (query.text === '') return true;
  if (query.terms.length > 0 && keyMatches(key, query.terms)) return true;
  return label !== undefined && label.toLowerCase().includes(query.text);
}

/** Each entry's key and label lower-cased, to search a long list without
 *  folding every label again at each keystroke. */
export function foldedSearchTexts<T>(
  entries: readonly T[],
  keyOf: (entry: T) => string,
  labelOf: (entry: T) => string | undefined = () => undefined,
): Map<T, { key: string; label: string | undefined }> {
  return new Map(entries.map((entry) => [entry, { key: keyOf(entry).toLowerCase(), label: labelOf(entry)?.toLowerCase() }]));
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
 *  `keyOf` and its label, when it has one, by `labelOf`. */
export function pageView<T>(
  entries: readonly T[],
  keyOf: (entry: T) => string,
  search: PagedSearch,
  labelOf: (entry: T) => string | undefined = () => undefined,
): PageView<T> {
  const query = searchQuery(search.query);
  const matches =
    query.text === '' ? entries : entries.filter((entry) => entryMatches(keyOf(entry), labelOf(entry), query));
  const pageCount = Math.max(1, Math.ceil(matches.length / ROWS_PER_PAGE));
  const page = Math.min(Math.max(1, search.page), pageCount);
  const start = (page - 1) * ROWS_PER_PAGE;
  return { rows: matches.slice(start, start + ROWS_PER_PAGE), total: matches.length, page, pageCount };
}
