import { expect, test } from '@playwright/test';
import type { ReceivedEntry, TransactionTime } from '../src/bridge';
import { exportHistory, type HistoryExportSource } from '../src/screens/overview/history-export';
import { summary, writeFigures } from './figures';

// The history export's own work on 100,000 transactions, on V8 as the page
// runs it (here in Node, the same engine as Chromium's): the rows made from
// the lists, the block times taken in batches of an engine that answers at
// once, the rows sorted, the CSV written with a tenth of them labelled, and
// the file's text handed to a Blob as the download does. It must stay under
// 5 s.

const ROWS = 100_000;
const SAMPLES = 5;

const txid = (i: number) => i.toString(16).padStart(64, '0');

function instantEngine(): HistoryExportSource {
  const received: ReceivedEntry[] = Array.from({ length: ROWS }, (_, i) => ({
    txid: txid(i),
    amountTavi: String(100_000_000 + i * 7_919),
    daaScore: String(ROWS - i),
    isCoinbase: i % 3 === 0,
  }));
  // Blocks of ten transactions, the newest first.
  const answers = new Map(
    received.map((entry, i): [string, TransactionTime] => [
      entry.txid,
      { txid: entry.txid, blockHash: txid(i - (i % 10)), timeMs: 1_765_000_000_000 - (i - (i % 10)) * 100, daaScore: entry.daaScore },
    ]),
  );
  return {
    history: async () => [],
    receivedEntries: async () => received,
    transactionTimes: async (txids) => txids.map((id) => answers.get(id)!),
  };
}

test('history export: 100,000 rows to the CSV file', async () => {
  const source = instantEngine();
  const labels = new Map(
    Array.from({ length: ROWS / 10 }, (_, i) => [txid(i * 10), `Payout ${i}, pool "north"\n=rig ${i}`] as const),
  );
  const times: number[] = [];
  let bytes = 0;
  for (let i = 0; i < SAMPLES; i += 1) {
    const start = performance.now();
    const exported = await exportHistory(source, { type: 'all', labels, receiveAddress: 'tavrodev:qq', onProgress: () => {} });
    bytes = new Blob([exported.text]).size;
    times.push(performance.now() - start);
    expect(exported.rowCount).toBe(ROWS);
  }
  const figures = summary('history_export_100000_rows', times);
  writeFigures('history-export', [...figures, { name: 'history_export_100000_rows_file', value: bytes / 1_048_576, unit: 'MiB' }]);
  expect(Math.max(...times)).toBeLessThan(5_000);
});
