// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readCsv } from '../../../e2e/support/csv';
import type { ActivityEntry, ReceivedEntry, TransactionTime } from '../../bridge';
import {
  TIMES_PER_CALL,
  exportHistory,
  historyFileName,
  nothingToExportText,
  savedText,
  type HistoryExportSource,
  type HistoryExportType,
} from './history-export';

const ADDRESS = 'tavrodev:qqactive';
const OLD_ADDRESS = 'tavrodev:qqolder';
const id = (n: number) => n.toString(16).padStart(64, '0');

function sentEntry(n: number, over: Partial<ActivityEntry> = {}): ActivityEntry {
  return { id: id(n), type: 'outgoing', direction: 'out', amountTavi: `${n}00`, timestamp: n, fromAddress: ADDRESS, ...over };
}

function receivedEntry(n: number, isCoinbase: boolean | null): ReceivedEntry {
  return { txid: id(n), amountTavi: `${n}`, daaScore: `${n}`, isCoinbase };
}

/** A node and explorer where transaction n is in a block of time n seconds
 *  and DAA score n, except those listed as not in a block. */
function fakeEngine(sent: ActivityEntry[], received: ReceivedEntry[], notInBlock: Set<string> = new Set()) {
  const calls: string[][] = [];
  const source: HistoryExportSource & { calls: string[][]; historyReads: number } = {
    calls,
    historyReads: 0,
    history: async () => {
      source.historyReads += 1;
      return [...sent];
    },
    receivedEntries: async () => [...received],
    transactionTimes: async (txids) => {
      calls.push(txids);
      // A consolidation records a transaction meanwhile.
      sent.unshift(sentEntry(9_000 + calls.length, { type: 'consolidate', direction: 'other' }));
      return txids.map(
        (txid): TransactionTime =>
          notInBlock.has(txid)
            ? { txid, blockHash: null, timeMs: null, daaScore: null }
            : { txid, blockHash: txid, timeMs: parseInt(txid, 16) * 1000, daaScore: String(parseInt(txid, 16)) },
      );
    },
  };
  return source;
}

async function run(source: HistoryExportSource, type: HistoryExportType = 'all') {
  const progress: [number, number][] = [];
  const exported = await exportHistory(source, {
    type,
    labels: new Map([[id(2), 'Rent, "March"']]),
    receiveAddress: ADDRESS,
    onProgress: (done, total) => progress.push([done, total]),
  });
  return { exported, progress, records: readCsv(exported.text).slice(1) };
}

describe('exporting the history', () => {
  it('holds the lists as first read, newest block first, while a consolidation adds rows', async () => {
    const sent = [
      sentEntry(5),
      sentEntry(4, { type: 'consolidate', direction: 'other', fromAddress: null }),
      sentEntry(3, { fromAddress: OLD_ADDRESS }),
    ];
    const source = fakeEngine(sent, [receivedEntry(2, false), receivedEntry(1, true)]);
    const { exported, records } = await run(source);
    expect(source.historyReads).toBe(1);
    expect(source.calls).toEqual([[id(2), id(1), id(5), id(4), id(3)]]);
    expect(exported).toMatchObject({ rowCount: 5, leftOut: 0 });
    expect(records).toEqual([
      ['1970-01-01T00:00:05.000Z', 'sent', 'out', '0.00000500', '', id(5), '5', '', ADDRESS],
      ['1970-01-01T00:00:04.000Z', 'consolidation', 'other', '0.00000400', '0.30000000', id(4), '4', '', ADDRESS],
      ['1970-01-01T00:00:03.000Z', 'sent', 'out', '0.00000300', '', id(3), '3', '', OLD_ADDRESS],
      ['1970-01-01T00:00:02.000Z', 'received', 'in', '0.00000002', '', id(2), '2', 'Rent, "March"', ADDRESS],
      ['1970-01-01T00:00:01.000Z', 'mining', 'in', '0.00000001', '', id(1), '1', '', ADDRESS],
    ]);
  });

  it('leaves out, and counts, what is not in a block and a payment the node has not confirmed or lost', async () => {
    const sent = [sentEntry(8, { notConfirmed: true }), sentEntry(7, { unconfirmed: true }), sentEntry(6)];
    const source = fakeEngine(sent, [receivedEntry(2, null), receivedEntry(1, null)], new Set([id(6), id(1)]));
    const { exported, records } = await run(source);
    expect(records.map((record) => [record[1], record[5]])).toEqual([['received', id(2)]]);
    expect(exported).toMatchObject({ rowCount: 1, leftOut: 4 });
    expect(savedText('h.csv', exported)).toBe('Saved “h.csv”: 1 transaction. 4 transactions not yet in a block are left out.');
  });

  it('asks for one type only the times of that type', async () => {
    const source = fakeEngine([sentEntry(4), sentEntry(3, { type: 'consolidate' })], [receivedEntry(2, true), receivedEntry(1, false)]);
    const { records } = await run(source, 'mining');
    expect(source.calls).toEqual([[id(2)]]);
    expect(records.map((record) => record[5])).toEqual([id(2)]);
  });

  it('asks for the times in batches and reports each', async () => {
    const received = Array.from({ length: 250 }, (_, i) => receivedEntry(i + 1, false));
    const source = fakeEngine([], received);
    const { exported, progress } = await run(source);
    expect(source.calls.map((call) => call.length)).toEqual([TIMES_PER_CALL, TIMES_PER_CALL, 50]);
    expect(progress).toEqual([
      [0, 250],
      [100, 250],
      [200, 250],
      [250, 250],
    ]);
    expect(exported.rowCount).toBe(250);
  });
});

describe('texts', () => {
  it.each<[string, string]>([
    ['Mining rig, "north"', 'tavro-history-mining-rig-north-2026-12-16.csv'],
    ['../../etc/passwd', 'tavro-history-etc-passwd-2026-12-16.csv'],
    ['Café Ω 漢字', 'tavro-history-café-ω-漢字-2026-12-16.csv'],
    ['', 'tavro-history-wallet-2026-12-16.csv'],
    ['***', 'tavro-history-wallet-2026-12-16.csv'],
    ['a'.repeat(39) + ' b', `tavro-history-${'a'.repeat(39)}-2026-12-16.csv`],
  ])('the file name for the wallet %j', (name, file) => {
    expect(historyFileName(name, new Date(Date.UTC(2026, 11, 16, 23, 59)))).toBe(file);
  });

  it.each<[HistoryExportType, number, string]>([
    ['all', 0, 'No transactions in a block to export.'],
    ['sent', 2, 'No sent transactions in a block to export. 2 transactions not yet in a block.'],
  ])('nothing to export (%s)', (type, leftOut, text) => {
    expect(nothingToExportText(type, leftOut)).toBe(text);
  });
});
