import { describe, expect, it } from 'vitest';
import { labelBookOf } from './label-book';
import type { LabelRecord } from './label-lines';
import { mergeLabels } from './label-merge';

const TX = 'cd'.repeat(32);
const T0 = Date.UTC(2026, 11, 1);
const book = labelBookOf([{ type: 'tx', ref: TX, label: 'Rent', edited: T0 }]);
const record = (label: string, edited: number | null, line = 1, ref = TX): LabelRecord => ({
  type: 'tx',
  ref,
  label,
  edited,
  line,
});

describe('merging a file into the wallet’s labels', () => {
  it.each([
    ['a newer label replaces the wallet’s', record('Rent, March', T0 + 1), 'Rent, March'],
    ['an equally old one does not', record('Rent, March', T0), null],
    ['an older one does not', record('Rent, March', T0 - 1), null],
    ['one without a time never does', record('Rent, March', null), null],
    ['the same label is left alone', record('  Rent ', T0 + 1), null],
    ['a label for a new ref is taken without a time', record('Gift', null, 1, 'ef'.repeat(32)), 'Gift'],
    ['an empty label is skipped, never a removal', record(' \n ', T0 + 1), null],
  ])('%s', (_case, incoming, taken) => {
    const merge = mergeLabels(book, [incoming]);
    expect(merge.writes.map((write) => write.label)).toEqual(taken === null ? [] : [taken]);
    const skipped = merge.keptOwn + merge.same + merge.empty;
    expect(skipped + merge.writes.length).toBe(1);
  });

  it('counts a ref repeated in the file once, the newest or else the last line', () => {
    const merge = mergeLabels(labelBookOf([]), [
      record('first', T0 + 5, 1),
      record('untimed', null, 2),
      record('older', T0, 3),
      record('tie, later line', T0 + 5, 4),
    ]);
    expect(merge.repeated).toBe(3);
    expect(merge.writes).toEqual([{ type: 'tx', ref: TX, label: 'tie, later line', edited: T0 + 5 }]);
  });

  it('cleans the label it writes: line breaks folded, 10,000 characters cut to 255', () => {
    const merge = mergeLabels(labelBookOf([]), [record('a\nb\u0000c ' + 'x'.repeat(10_000), null)]);
    expect(merge.writes[0].label).toBe('a bc ' + 'x'.repeat(250));
    expect(merge.writes[0]).not.toHaveProperty('edited');
  });
});
