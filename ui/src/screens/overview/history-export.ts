// Exporting the overview's history as CSV: one read of both lists, the
// block time of each transaction asked for in batches, and the file's text,
// name and status lines. The export holds the history as it was read when
// it started: rows a running consolidation records afterwards are not in
// it, and a transaction not yet in a block is left out (and counted), so
// nothing the chain has not taken counts as paid.

import type { ActivityEntry, ReceivedEntry, TransactionTime } from '../../bridge';
import { historyCsv, type HistoryDirection, type HistoryRow, type HistoryType } from '../../format/history-csv';
import { taviOf } from '../../format/tavi-text';
import { receivedKind, sentKind } from './overview-lists';

/** Transactions asked for per engine call. */
export const TIMES_PER_CALL = 100;
/** Every consolidation transaction pays the network's minimum fee. */
export const CONSOLIDATION_FEE_TAVI = 30_000_000n;
/** The whole local list: the engine keeps at most 200 entries. */
export const SENT_EXPORT_LIMIT = 200;
/** The explorer gives at most the newest 100 transactions of an address. */
export const RECEIVED_EXPORT_LIMIT = 100;

export type HistoryExportType = HistoryType | 'all';

/** The engine reads an export makes. */
export interface HistoryExportSource {
  history(limit: number): Promise<ActivityEntry[]>;
  receivedEntries(limit: number): Promise<ReceivedEntry[]>;
  transactionTimes(txids: string[]): Promise<TransactionTime[]>;
}

export interface HistoryExportRequest {
  type: HistoryExportType;
  /** Transaction id → label. */
  labels: ReadonlyMap<string, string>;
  /** The active receive address: the address of the received rows. */
  receiveAddress: string;
  /** Transactions whose block time was read so far, of `total`. */
  onProgress: (done: number, total: number) => void;
}

export interface ExportedHistory {
  text: string;
  rowCount: number;
  /** Transactions left out: not in a block, or not settled. */
  leftOut: number;
}

type UndatedRow = Omit<HistoryRow, 'blockTimeMs' | 'daaScore'>;

/** Whether an outgoing entry counts as done: the node has said it holds it. */
export function isSettled(entry: ActivityEntry): boolean {
  return entry.unconfirmed !== true && entry.notConfirmed !== true;
}

function directionOf(text: string): HistoryDirection {
  return text === 'in' || text === 'out' ? text : 'other';
}

/** The rows of both lists of `type`, before their block is known. Entries
 *  not settled are counted in `unsettled`, not listed. */
export function undatedRows(
  sent: readonly ActivityEntry[],
  received: readonly ReceivedEntry[],
  receiveAddress: string,
  type: HistoryExportType,
): { rows: UndatedRow[]; unsettled: number } {
  const rows: UndatedRow[] = [];
  let unsettled = 0;
  for (const entry of received) {
    const kind = receivedKind(entry);
    if (type !== 'all' && type !== kind) continue;
    const amountTavi = taviOf(entry.amountTavi);
    rows.push({ type: kind, direction: 'in', amountTavi, feeTavi: null, txid: entry.txid, address: receiveAddress });
  }
  for (const entry of sent) {
    const kind = sentKind(entry);
    if (type !== 'all' && type !== kind) continue;
    if (!isSettled(entry)) {
      unsettled += 1;
      continue;
    }
    rows.push({
      type: kind,
      direction: directionOf(entry.direction),
      amountTavi: taviOf(entry.amountTavi),
      feeTavi: kind === 'consolidation' ? CONSOLIDATION_FEE_TAVI : null,
      txid: entry.id,
      address: entry.fromAddress ?? receiveAddress,
    });
  }
  return { rows, unsettled };
}

/** The rows with their block's time, newest block first; rows whose block
 *  is not known are left out. */
export function datedRows(rows: readonly UndatedRow[], times: ReadonlyMap<string, TransactionTime>): HistoryRow[] {
  const dated: HistoryRow[] = [];
  for (const row of rows) {
    const time = times.get(row.txid);
    if (!time || time.timeMs === null || time.daaScore === null) continue;
    const { type, direction, amountTavi, feeTavi, txid, address } = row;
    const { timeMs: blockTimeMs, daaScore } = time;
    dated.push({ type, direction, amountTavi, feeTavi, txid, blockTimeMs, daaScore, address });
  }
  return dated.sort((a, b) => b.blockTimeMs - a.blockTimeMs);
}

/** Reads the lists once, the block times in batches, and writes the CSV. */
export async function exportHistory(
  source: HistoryExportSource,
  request: HistoryExportRequest,
): Promise<ExportedHistory> {
  const sent = await source.history(SENT_EXPORT_LIMIT);
  const received = await source.receivedEntries(RECEIVED_EXPORT_LIMIT);
  const { rows, unsettled } = undatedRows(sent, received, request.receiveAddress, request.type);
  const txids = [...new Set(rows.map((row) => row.txid))];
  const times = new Map<string, TransactionTime>();
  request.onProgress(0, txids.length);
  for (let start = 0; start < txids.length; start += TIMES_PER_CALL) {
    for (const time of await source.transactionTimes(txids.slice(start, start + TIMES_PER_CALL))) {
      times.set(time.txid, time);
    }
    request.onProgress(Math.min(start + TIMES_PER_CALL, txids.length), txids.length);
  }
  const dated = datedRows(rows, times);
  return {
    text: historyCsv(dated, request.labels),
    rowCount: dated.length,
    leftOut: unsettled + rows.length - dated.length,
  };
}

/** "tavro-history-<wallet>-<yyyy-mm-dd>.csv": the wallet's name in lower
 *  case with anything but letters and digits made "-", the date in UTC. */
export function historyFileName(walletName: string, now: Date): string {
  const name = walletName
    .normalize('NFKC')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 40)
    .replace(/-+$/, '');
  return `tavro-history-${name || 'wallet'}-${now.toISOString().slice(0, 10)}.csv`;
}

function transactions(count: number): string {
  return `${count.toLocaleString('en-US')} transaction${count === 1 ? '' : 's'}`;
}

export function progressText(done: number, total: number): string {
  return `Exporting… block times read for ${done.toLocaleString('en-US')} of ${transactions(total)}.`;
}

export function savedText(fileName: string, exported: ExportedHistory): string {
  const saved = `Saved “${fileName}”: ${transactions(exported.rowCount)}.`;
  if (exported.leftOut === 0) return saved;
  const verb = exported.leftOut === 1 ? 'is' : 'are';
  return `${saved} ${transactions(exported.leftOut)} not yet in a block ${verb} left out.`;
}

export function nothingToExportText(type: HistoryExportType, leftOut: number): string {
  const kind = type === 'all' ? '' : `${type} `;
  const base = `No ${kind}transactions in a block to export.`;
  return leftOut === 0 ? base : `${base} ${transactions(leftOut)} not yet in a block.`;
}
