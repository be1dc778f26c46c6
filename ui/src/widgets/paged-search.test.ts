import { describe, expect, it } from 'vitest';
import { EMPTY_SEARCH, entryMatches, pageView, searchQuery, searchTerms, withPage, withQuery } from './paged-search';

const keys = (count: number) => Array.from({ length: count }, (_, i) => `tx${String(i).padStart(2, '0')}`);
const byKey = (key: string) => key;

describe('search', () => {
  it.each([
    ['ab cd', '00ab11cd', true],
    ['ab cd', '00cd11ab', false],
    ['AB-cd', '00ab11cd', true],
    ['abcd', '00ab11cd', false],
    ['ab ab', '00ab11ab', true],
    ['ab ab', '00ab11', false],
    ['', '00cd11ab', true],
  ])('%j on the key %s matches: %s', (query, key, matches) => {
    expect(pageView([key], byKey, { query, page: 1 }).total).toBe(matches ? 1 : 0);
  });

  // A word with a letter beyond a–f is looked for in labels only; hex text in
  // either the id or the label.
  it.each([
    ['rent', '00ab11cd', 'Rent for March', true],
    ['rent', '00ab11cd', undefined, false],
    ['  FOR   march ', '00ab11cd', 'Rent for March', true],
    ['march rent', '00ab11cd', 'Rent for March', false],
    ['cafe', '00ab11cd', 'Café', false],
    ['café', '00ab11cd', 'Le CAFÉ', true],
    ['ab', '00ab11cd', 'x', true],
    ['beef', '00ab11cd', 'beef jerky', true],
    ['xyz', '00cd11ab', undefined, false],
    ['<b>', '00cd11ab', 'a <b> tag', true],
    ['\u05e9', '00cd11ab', '\u200f\u05e9\u05db', true],
  ])('%j on %s labelled %j matches: %s', (query, key, label, matches) => {
    expect(entryMatches(key, label, searchQuery(query))).toBe(matches);
    expect(pageView([key], byKey, { query, page: 1 }, () => label).total).toBe(matches ? 1 : 0);
  });

  it('splits at runs of characters other than hex digits', () => {
    expect(searchTerms('  DEad, be_ef\nxyz 0f ')).toEqual(['dead', 'be', 'ef', '0f']);
  });

  it('starts a new query at page 1 and keeps the page for the same query', () => {
    const onPage3 = withPage(withQuery(EMPTY_SEARCH, 'ab'), 3);
    expect(withQuery(onPage3, 'ab')).toBe(onPage3);
    expect(withQuery(onPage3, 'abc')).toEqual({ query: 'abc', page: 1 });
  });
});

describe('paging', () => {
  it('gives 25 entries three pages of ten, ten and five', () => {
    const entries = keys(25);
    const pages = [1, 2, 3].map((page) => pageView(entries, byKey, { query: '', page }));
    expect(pages.map((view) => view.rows.length)).toEqual([10, 10, 5]);
    expect(pages[2]).toMatchObject({ page: 3, pageCount: 3, total: 25 });
    expect(pages[2].rows[0]).toBe('tx20');
  });

  it('shows the last page when the wanted one is beyond the matches', () => {
    const view = pageView(keys(25), byKey, { query: '2', page: 3 });
    expect(view).toMatchObject({ page: 1, pageCount: 1, total: 7 });
    expect(view.rows[0]).toBe('tx02');
  });

  it('has one empty page for no entries', () => {
    expect(pageView([], byKey, EMPTY_SEARCH)).toEqual({ rows: [], total: 0, page: 1, pageCount: 1 });
  });
});
