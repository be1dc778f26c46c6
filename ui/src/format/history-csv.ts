// The wallet's history as a CSV file an accountant's spreadsheet opens
// (RFC 4180): one row per transaction, amounts exact in TVO, and every cell
// that a spreadsheet would run as a formula defused.

import { TAVI_PER_TVO } from './amount';

export type HistoryType = 'mining' | 'received' | 'sent' | 'consolidation';
export type HistoryDirection = 'in' | 'out' | 'other';

/** The types in the order the export offers them. */
export const HISTORY_TYPES: readonly HistoryType[] = ['mining', 'received', 'sent', 'consolidation'];

/** One transaction of the history, with the time of the block it is in. */
export interface HistoryRow {
  type: HistoryType;
  direction: HistoryDirection;
  /** Always the magnitude: `direction` says which way it went. */
  amountTavi: bigint;
  /** The fee this wallet paid; null when it paid none or it is not known. */
  feeTavi: bigint | null;
  txid: string;
  /** The block's time, ms since the epoch. */
  blockTimeMs: number;
  /** The block's DAA score, decimal text. */
  daaScore: string;
  /** The wallet's own address the coins moved in or out of. */
  address: string;
}

export const HISTORY_CSV_COLUMNS = [
  'date_utc',
  'type',
  'direction',
  'amount_tvo',
  'fee_tvo',
  'transaction_id',
  'daa_score',
  'label',
  'address',
] as const;

const LINE_END = '\r\n';
/** A cell a spreadsheet would run; a cell RFC 4180 quotes. */
const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[",\r\n]/;
/** The latest time an ECMAScript date can hold. */
const LAST_DATE_MS = 8.64e15;

/** Exact TVO with 8 decimals and a "." ("0.00000001", "21000000.00000000"). */
export function tvoText(tavi: bigint): string {
  if (tavi < 0n) throw new RangeError('A CSV amount is never negative: the direction gives its sign.');
  return `${tavi / TAVI_PER_TVO}.${(tavi % TAVI_PER_TVO).toString().padStart(8, '0')}`;
}

/** ISO 8601 in UTC with milliseconds; empty for a time no date can hold. */
export function utcText(ms: number): string {
  if (!Number.isSafeInteger(ms) || ms < 0 || ms > LAST_DATE_MS) return '';
  return new Date(ms).toISOString();
}

/** A cell as RFC 4180 writes it. A text a spreadsheet would take for a
 *  formula (beginning with "=", "+", "-", "@", or a tab or carriage return
 *  that it skips before one) is shown as text: an apostrophe goes in front.
 *  A cell holding a comma, a quote or a line break is quoted, its quotes
 *  doubled. */
export function csvCell(text: string): string {
  const cell = FORMULA_START.test(text) ? `'${text}` : text;
  return NEEDS_QUOTES.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

/** The rows of `type` ("all": every row) as the CSV file's text, header
 *  first, lines ended by CRLF. `labels` maps a transaction id to its label. */
export function historyCsv(
  rows: readonly HistoryRow[],
  labels: ReadonlyMap<string, string>,
  type: HistoryType | 'all' = 'all',
): string {
  const lines = [HISTORY_CSV_COLUMNS.map(csvCell).join(',') + LINE_END];
  for (const row of rows) {
    if (type !== 'all' && row.type !== type) continue;
    lines.push(
      `${csvCell(utcText(row.blockTimeMs))},${csvCell(row.type)},${csvCell(row.direction)},` +
        `${csvCell(tvoText(row.amountTavi))},${row.feeTavi === null ? '' : csvCell(tvoText(row.feeTavi))},` +
        `${csvCell(row.txid)},${csvCell(row.daaScore)},${csvCell(labels.get(row.txid) ?? '')},` +
        `${csvCell(row.address)}${LINE_END}`,
    );
  }
  return lines.join('');
}
