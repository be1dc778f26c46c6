// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readCsv } from '../../e2e/support/csv';
import { HISTORY_CSV_COLUMNS, csvCell, historyCsv, tvoText, utcText, type HistoryRow } from './history-csv';

const TXID = 'ab'.repeat(32);
const ADDRESS = 'tavrodev:qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c';

function row(overrides: Partial<HistoryRow> = {}): HistoryRow {
  return {
    type: 'received',
    direction: 'in',
    amountTavi: 150_000_000n,
    feeTavi: null,
    txid: TXID,
    blockTimeMs: Date.UTC(2026, 11, 16, 8, 30, 5, 250),
    daaScore: '1234567',
    address: ADDRESS,
    ...overrides,
  };
}

describe('amounts', () => {
  it.each<[string, bigint, string]>([
    ['nothing', 0n, '0.00000000'],
    ['one tavi', 1n, '0.00000001'],
    ['one TVO', 100_000_000n, '1.00000000'],
    ['a TVO and a tavi', 100_000_001n, '1.00000001'],
    ['the whole supply, 21 million TVO', 2_100_000_000_000_000n, '21000000.00000000'],
    ['above what a double holds exactly', 2_100_000_000_000_001n, '21000000.00000001'],
    ['the largest 64-bit amount', (1n << 64n) - 1n, '184467440737.09551615'],
  ])('%s is written exactly', (_name, tavi, text) => {
    expect(tvoText(tavi)).toBe(text);
  });

  it('refuses a negative amount: the direction column gives the sign', () => {
    expect(() => tvoText(-1n)).toThrow(RangeError);
  });
});

describe('cells', () => {
  it.each<[string, string, string]>([
    ['plain text', 'Rent March', 'Rent March'],
    ['a comma', 'Rent, March', '"Rent, March"'],
    ['a quote', 'The "big" one', '"The ""big"" one"'],
    ['a line break', 'first\nsecond', '"first\nsecond"'],
    ['a CRLF', 'first\r\nsecond', '"first\r\nsecond"'],
    ['a formula', '=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['a plus', '+1+1', "'+1+1"],
    ['a minus', '-2+3', "'-2+3"],
    ['an at', '@SUM(A1)', "'@SUM(A1)"],
    ['a tab before a formula', '\t=1+1', "'\t=1+1"],
    ['a carriage return before a formula', '\r=1+1', `"'\r=1+1"`],
    ['an equals sign inside', 'a=b', 'a=b'],
    ['right-to-left marks and HTML', '\u202eשלום\u202c <b>x</b>', '\u202eשלום\u202c <b>x</b>'],
    ['nothing', '', ''],
  ])('%s', (_name, text, cell) => {
    expect(csvCell(text)).toBe(cell);
  });
});

describe('dates', () => {
  it.each<[string, number, string]>([
    ['a block time', Date.UTC(2026, 11, 16, 8, 30, 5, 250), '2026-12-16T08:30:05.250Z'],
    ['the epoch', 0, '1970-01-01T00:00:00.000Z'],
    ['a negative time', -1, ''],
    ['beyond any date', 8.64e15 + 1, ''],
    ['a fraction of a millisecond', 1.5, ''],
  ])('%s', (_name, ms, text) => {
    expect(utcText(ms)).toBe(text);
  });
});

describe('the file', () => {
  const rows: HistoryRow[] = [
    row(),
    row({ type: 'mining', amountTavi: 1n, txid: 'cd'.repeat(32), daaScore: '7' }),
    row({ type: 'sent', direction: 'out', amountTavi: 2_500_000_000n, txid: 'ef'.repeat(32) }),
    row({ type: 'consolidation', direction: 'other', feeTavi: 30_000_000n, txid: '01'.repeat(32) }),
  ];
  const labels = new Map([
    [TXID, 'Table, "chairs"\nand a lamp'],
    ['ef'.repeat(32), '=cmd|"/c calc"!A1'],
  ]);

  it('has the header, one CRLF-ended record per row, and reads back to the same cells', () => {
    const text = historyCsv(rows, labels);
    expect(text.startsWith(`${HISTORY_CSV_COLUMNS.join(',')}\r\n`)).toBe(true);
    expect(readCsv(text)).toEqual([
      [...HISTORY_CSV_COLUMNS],
      ['2026-12-16T08:30:05.250Z', 'received', 'in', '1.50000000', '', TXID, '1234567', 'Table, "chairs"\nand a lamp', ADDRESS],
      ['2026-12-16T08:30:05.250Z', 'mining', 'in', '0.00000001', '', 'cd'.repeat(32), '7', '', ADDRESS],
      ['2026-12-16T08:30:05.250Z', 'sent', 'out', '25.00000000', '', 'ef'.repeat(32), '1234567', '\'=cmd|"/c calc"!A1', ADDRESS],
      ['2026-12-16T08:30:05.250Z', 'consolidation', 'other', '1.50000000', '0.30000000', '01'.repeat(32), '1234567', '', ADDRESS],
    ]);
  });

  it.each<[HistoryRow['type'], string]>([
    ['mining', 'cd'.repeat(32)],
    ['received', TXID],
    ['sent', 'ef'.repeat(32)],
    ['consolidation', '01'.repeat(32)],
  ])('one type: only the %s rows', (type, txid) => {
    const records = readCsv(historyCsv(rows, labels, type));
    expect(records.map((record) => record[5])).toEqual(['transaction_id', txid]);
  });

  it('with no rows is the header alone', () => {
    expect(historyCsv([], new Map())).toBe(`${HISTORY_CSV_COLUMNS.join(',')}\r\n`);
  });
});

describe('the strict reader the round trips use', () => {
  it.each<[string, string, string]>([
    ['a quote inside a plain field', 'a,b"c\r\n', 'a quote inside a plain field'],
    ['an unclosed quote', 'a,"b\r\n', 'not closed'],
    ['a line ended by LF alone', 'a,b\n', 'a bare "\\n"'],
    ['a last record without CRLF', 'a,b\r\nc,d', 'does not end with CRLF'],
    ['a record with a missing field', 'a,b\r\nc\r\n', '1 fields, not 2'],
    ['text after a closing quote', '"a"b\r\n', 'a bare "b"'],
  ])('refuses %s', (_name, text, why) => {
    expect(() => readCsv(text)).toThrow(why);
  });
});
