// The view state of one overview list: its type filter and its search with
// the wanted page. Choosing a filter starts the list again at page 1.

import { EMPTY_SEARCH, pageView, withPage, withQuery, type PageView, type PagedSearch } from '../../widgets/paged-search';

export interface ListView<F extends string> {
  filter: F;
  search: PagedSearch;
}

export function initialListView<F extends string>(all: F): ListView<F> {
  return { filter: all, search: EMPTY_SEARCH };
}

export function withFilter<F extends string>(view: ListView<F>, filter: F): ListView<F> {
  return { filter, search: withPage(view.search, 1) };
}

export function withSearchText<F extends string>(view: ListView<F>, query: string): ListView<F> {
  return { ...view, search: withQuery(view.search, query) };
}

export function withListPage<F extends string>(view: ListView<F>, page: number): ListView<F> {
  return { ...view, search: withPage(view.search, page) };
}

/** The shown page of `entries` once filtered by `filter` and searched by
 *  key and label. */
export function listPage<T, F extends string>(
  entries: readonly T[],
  view: ListView<F>,
  filter: (entries: readonly T[], filter: F) => readonly T[],
  keyOf: (entry: T) => string,
  labelOf?: (entry: T) => string | undefined,
): PageView<T> {
  return pageView(filter(entries, view.filter), keyOf, view.search, labelOf);
}
