import { describe, expect, it } from 'vitest';
import { editedTime, labelLines, parseLabelLines } from './label-lines';

const TX = 'ab'.repeat(32);
const ADDR = 'tavrodev:qp' + 'p'.repeat(59);

describe('reading a labels file', () => {
  it('skips a broken line in the middle, names it, and reads the rest', () => {
    const text = [
      '\uFEFF{"type":"tx","ref":"' + TX.toUpperCase() + '","label":"Rent","edited":"2026-12-01T10:00:00.000Z"}',
      '{"type":"addr","ref":"' + ADDR + '","label":"Savings"',
      '',
      '{"type":"xpub","ref":"xpub6…","label":"Cold"}',
      '{"type":"addr","ref":"' + ADDR + '","label":"Savings"}\r',
    ].join('\n');
    const file = parseLabelLines(text);
    expect(file.brokenLines).toEqual([2]);
    expect(file.notLabels).toBe(1);
    expect(file.records).toEqual([
      { type: 'tx', ref: TX, label: 'Rent', edited: Date.UTC(2026, 11, 1, 10), line: 1 },
      { type: 'addr', ref: ADDR, label: 'Savings', edited: null, line: 5 },
    ]);
  });

  it.each([
    ['not JSON', 'label: rent'],
    ['a list', '["tx","' + TX + '","x"]'],
    ['no ref', '{"type":"tx","label":"x"}'],
    ['an empty ref', '{"type":"addr","ref":"","label":"x"}'],
    ['a ref that is no transaction id', '{"type":"tx","ref":"' + TX + '0","label":"x"}'],
    ['a label that is not text', '{"type":"tx","ref":"' + TX + '","label":{"html":"<b>"}}'],
    ['no type', '{"ref":"' + TX + '","label":"x"}'],
  ])('calls %s broken', (_why, line) => {
    expect(parseLabelLines(line)).toEqual({ records: [], brokenLines: [1], notLabels: 0 });
  });

  it.each([
    ['2026-12-01T10:00:00Z', Date.UTC(2026, 11, 1, 10)],
    ['2026-12-01T10:00:00.5Z', Date.UTC(2026, 11, 1, 10, 0, 0, 500)],
    ['2026-12-01T10:00:00+01:00', null],
    ['2026-12-01', null],
    [1764583200000, null],
    ['2026-13-45T99:00:00Z', null],
  ])('reads the edit time %j as %j', (value, ms) => {
    expect(editedTime(value)).toBe(ms);
  });

  it('writes what it reads back, newlines and HTML as JSON text', () => {
    const labels = [
      { type: 'addr' as const, ref: ADDR, label: '<b>"Savings"</b>', edited: Date.UTC(2026, 0, 2) },
      { type: 'tx' as const, ref: TX, label: '\u200F\u05E9 rent', edited: Date.UTC(2026, 0, 1) },
    ];
    const text = labelLines(labels);
    expect(text.split('\n')).toHaveLength(3);
    expect(text.startsWith('{"type":"tx","ref":"' + TX + '","label":"\u200F\u05E9 rent","edited":"2026-01-01T00:00:00.000Z"}\n')).toBe(true);
    const back = parseLabelLines(text).records.map(({ type, ref, label, edited }) => ({ type, ref, label, edited }));
    expect(back).toEqual([labels[1], labels[0]]);
  });
});
