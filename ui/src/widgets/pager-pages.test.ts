import { describe, expect, it } from 'vitest';
import { pageDigits, pageFromDigits, pagerItems } from './pager-pages';

const shown = (current: number, count: number) =>
  pagerItems(current, count)
    .map((item) => (item === 'gap' ? '·' : String(item)))
    .join(' ');

describe('pagerItems', () => {
  it.each([
    [1, 10, '1 2 3 4 · 10'],
    [5, 10, '1 · 4 5 6 · 10'],
    [10, 10, '1 · 7 8 9 10'],
    [3, 10, '1 2 3 4 · 10'],
    [4, 10, '1 · 3 4 5 · 10'],
    [8, 10, '1 · 7 8 9 10'],
    [2, 8, '1 2 3 4 · 8'],
    [4, 7, '1 2 3 4 5 6 7'],
    [1, 1, '1'],
    [1, 0, ''],
    [99, 10, '1 · 7 8 9 10'],
  ])('page %i of %i shows %s', (current, count, expected) => {
    expect(shown(current, count)).toBe(expected);
  });
});

describe('the go-to field', () => {
  it('keeps only the digits typed', () => {
    expect(pageDigits('1a2 -3.')).toBe('123');
  });

  it.each([
    ['', 10, null],
    ['3', 10, 3],
    ['0', 10, 1],
    ['007', 10, 7],
    ['11', 10, 10],
    ['9'.repeat(400), 10, 10],
  ])('reads %j of %i pages as %s', (digits, count, page) => {
    expect(pageFromDigits(digits, count)).toBe(page);
  });
});
