import { describe, expect, it } from 'vitest';
import type { LabelWrite } from '../bridge';
import { labelBookOf } from './label-book';
import { batchesOf, FILE_TOO_LARGE, importLabelFile } from './label-import';

const TX = (n: number) => n.toString(16).padStart(64, '0');
const OWN = 'tavrodev:qp' + 'p'.repeat(59);
const THEIRS = 'tavrodev:qr' + 'r'.repeat(59);

function fakeEngine() {
  const calls: LabelWrite[][] = [];
  const put = async (writes: LabelWrite[]) => {
    calls.push(writes);
    const theirs = writes.filter((write) => write.ref === THEIRS).length;
    return { stored: writes.length - theirs, removed: 0, notThisWallet: theirs, invalid: 0, notice: null };
  };
  return { calls, put };
}

describe('importing a labels file', () => {
  it('takes the new labels and says what it skipped and why, with the broken line', async () => {
    const book = labelBookOf([{ type: 'tx', ref: TX(1), label: 'Mine', edited: Date.UTC(2026, 11, 9) }]);
    const lines = [
      { type: 'tx', ref: TX(1), label: 'Older', edited: '2026-12-01T00:00:00Z' },
      { type: 'tx', ref: TX(2), label: 'New' },
      'not json at all',
      { type: 'addr', ref: OWN, label: 'Savings' },
      { type: 'addr', ref: THEIRS, label: 'Theirs' },
      { type: 'tx', ref: TX(2), label: 'New' },
    ].map((line) => (typeof line === 'string' ? line : JSON.stringify(line)));
    const engine = fakeEngine();
    const result = await importLabelFile(new Blob([lines.join('\n')]), book, engine.put);
    expect(result).toMatchObject({ taken: 2, skipped: 4 });
    expect(result.summary).toBe(
      'Took 2 labels. Skipped 4: 1 this wallet’s label is as new or newer; 1 repeated in the file; ' +
        '1 another wallet’s address; 1 could not be read. Line 3 could not be read.',
    );
    expect(engine.calls.flat().map((write) => write.label)).toEqual(['New', 'Savings', 'Theirs']);
  });

  it('refuses a file above 10 MiB before reading it', async () => {
    const big = new Blob([new Uint8Array(10 * 1024 * 1024 + 1)]);
    const engine = fakeEngine();
    await expect(importLabelFile(big, labelBookOf([]), engine.put)).rejects.toThrow(FILE_TOO_LARGE);
    expect(engine.calls).toEqual([]);
  });

  it('sends writes in batches below the bridge’s message limit, in order', () => {
    const writes: LabelWrite[] = Array.from({ length: 3000 }, (_, i) => ({ type: 'tx', ref: TX(i), label: 'é'.repeat(200) }));
    const batches = batchesOf(writes);
    expect(batches.length).toBeGreaterThan(1);
    expect(batches.flat()).toEqual(writes);
    for (const batch of batches) expect(new TextEncoder().encode(JSON.stringify(batch)).length).toBeLessThan(300_000);
  });
});
