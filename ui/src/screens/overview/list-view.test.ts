import { describe, expect, it } from 'vitest';
import type { ActivityEntry } from '../../bridge';
import { initialListView, listPage, withFilter, withListPage, withSearchText } from './list-view';
import { filterSent, type SentFilter } from './overview-lists';

const entries: ActivityEntry[] = Array.from({ length: 25 }, (_, i) => ({
  id: `${i % 2 ? 'c0' : 'a0'}${i.toString(16).padStart(2, '0')}ff`,
  type: i % 2 ? 'consolidate' : 'outgoing',
  direction: 'out',
  amountTavi: '1',
  timestamp: 25 - i,
  fromAddress: null,
}));
const page = (view: ReturnType<typeof initialListView<SentFilter>>) => listPage(entries, view, filterSent, (e) => e.id);

describe('overview list view', () => {
  it('gives 25 sent entries three pages; on page 3 a filter change returns to page 1', () => {
    const onPage3 = withListPage(initialListView<SentFilter>('all'), 3);
    expect(page(onPage3)).toMatchObject({ page: 3, pageCount: 3, total: 25 });
    const consolidations = withFilter(onPage3, 'consolidation');
    expect(consolidations.search.page).toBe(1);
    expect(page(consolidations)).toMatchObject({ page: 1, pageCount: 2, total: 12 });
  });

  it('searches within the filtered entries and restarts at page 1 for a new text', () => {
    const view = withSearchText(withListPage(withFilter(initialListView<SentFilter>('all'), 'sent'), 2), 'a0 ff');
    expect(view.search).toEqual({ query: 'a0 ff', page: 1 });
    expect(page(view).total).toBe(13);
    expect(page(withSearchText(view, 'c0')).total).toBe(0);
  });
});
