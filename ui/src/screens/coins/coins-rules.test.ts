// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  coinCount,
  coinsLeft,
  coinsLeftText,
  coinsView,
  consolidateBlocker,
  listedTxids,
  outcomeHeading,
  outcomeSummary,
  phaseLabel,
  runCountText,
  runStatusText,
  runTxText,
} from './coins-rules';
import type { ConsolidateCost, ConsolidateRun } from '../../bridge';

function run(over: Partial<ConsolidateRun> = {}): ConsolidateRun {
  return {
    running: false,
    round: 1,
    roundsEstimate: 1,
    startCount: 0,
    remaining: 0,
    txsSubmitted: 0,
    txsFailed: 0,
    txids: [],
    feePaidTavi: '0',
    startedAt: 0,
    lastError: null,
    stopRequested: false,
    phase: 'done',
    ...over,
  };
}

const cost: ConsolidateCost = { utxoCount: 2000, txCount: 26, rounds: 2, runs: 1, txsPerRun: 6000, feeTavi: '780000000' };

describe('which view shows', () => {
  it.each([
    ['no run', null, 'start'],
    ['running', run({ running: true, phase: 'building' }), 'running'],
    ['done with transactions', run({ txids: ['a'], txsSubmitted: 1 }), 'outcome'],
    ['failed before any transaction', run({ phase: 'failed' }), 'outcome'],
    ['stopped before the first submission', run({ phase: 'stopped' }), 'start'],
    ['ended with nothing sent', run({ phase: 'done' }), 'start'],
  ] as const)('%s → %s', (_name, r, view) => {
    expect(coinsView(r)).toBe(view);
  });
});

describe('coin counts', () => {
  const stats = { count: 7, totalTavi: '0' };
  it('follows the run while it runs, else the last read', () => {
    expect(coinCount(run({ running: true, remaining: 1500 }), stats)).toBe(1500);
    expect(coinCount(run({ remaining: 1500 }), stats)).toBe(7);
    expect(coinCount(null, null)).toBe(0);
  });
  it.each([
    ['stats known', run({ txids: ['a'], startCount: 2000, remaining: 26 }), { count: 3, totalTavi: '0' }, 3],
    ['run remembers', run({ txids: ['a'], startCount: 2000, remaining: 26 }), null, 26],
    ['run of one coin tells nothing', run({ txids: ['a'], startCount: 1, remaining: 1 }), null, null],
    ['no finished run', run({ running: true, startCount: 2000, remaining: 26 }), null, null],
  ] as const)('coins left: %s', (_name, r, s, left) => {
    expect(coinsLeft(r, s)).toBe(left);
  });
  it.each([
    [null, 'Run it again to check whether anything is left to consolidate.'],
    [0, 'Everything is consolidated into a single UTXO.'],
    [1, 'Everything is consolidated into a single UTXO.'],
    [26, '26 UTXOs remain. Run it again if that is still more than you want.'],
  ])('coins left %j', (left, text) => {
    expect(coinsLeftText(left)).toBe(text);
  });
});

describe('run texts', () => {
  it.each([
    ['building', 'reading your UTXOs'],
    ['submitting', 'submitting transactions'],
    ['waiting', 'waiting for confirmation + maturity'],
    ['done', 'finished'],
    ['stopped', 'stopped'],
    ['failed', 'failed'],
    ['paused', 'paused'],
  ])('phase %s reads %j', (phase, label) => {
    expect(phaseLabel(phase)).toBe(label);
  });

  it('status line while running and after', () => {
    expect(runStatusText(run({ running: true, round: 2, roundsEstimate: 2, phase: 'waiting' }))).toBe(
      'Round 2/3 · waiting for confirmation + maturity',
    );
    expect(runStatusText(run({ phase: 'stopped' }))).toBe('Run stopped');
  });

  it.each([
    [0, 0, '0 txs'],
    [1, 0, '1 tx'],
    [26, 2, '26 txs · 2 failed'],
  ])('%i submitted, %i failed', (txsSubmitted, txsFailed, text) => {
    expect(runTxText(run({ txsSubmitted, txsFailed }))).toBe(text);
  });

  it('count line with and without a start count', () => {
    expect(runCountText(run({ startCount: 2000, remaining: 26, feePaidTavi: '780000000' }), 26)).toBe(
      '2000 → 26 UTXOs · fees so far 7.8 TVO',
    );
    expect(runCountText(run({ startCount: 1, remaining: 1 }), 4)).toBe('4 UTXOs');
  });

  it.each([
    ['failed', 'Stopped on an error'],
    ['stopped', 'Stopped'],
    ['done', 'Done ✓'],
  ])('outcome heading for %s', (phase, heading) => {
    expect(outcomeHeading(run({ phase: phase as ConsolidateRun['phase'] }))).toBe(heading);
  });

  it.each([
    [1, 0, '30000000', '1 transaction submitted, 0.3 TVO in fees.'],
    [26, 0, '780000000', '26 transactions submitted, 7.8 TVO in fees.'],
    [3, 1, '90000000', '3 transactions submitted, 0.9 TVO in fees · 1 failed.'],
  ])('summary of %i transactions', (txsSubmitted, txsFailed, feePaidTavi, text) => {
    expect(outcomeSummary(run({ txsSubmitted, txsFailed, feePaidTavi }))).toBe(text);
  });

  it('lists 50 ids of 81 and sums up the 31 more', () => {
    const ids = Array.from({ length: 81 }, (_, i) => `tx${i}`);
    const { shown, more } = listedTxids(ids);
    expect(shown).toEqual(ids.slice(0, 50));
    expect(more).toBe('…and 31 more');
    expect(listedTxids(ids.slice(0, 50)).more).toBeNull();
  });
});

describe('when "Consolidate" may start', () => {
  it.each([
    [0, cost, true, 'Nothing to consolidate (1 or fewer UTXOs)'],
    [1, null, false, 'Nothing to consolidate (1 or fewer UTXOs)'],
    [2000, null, true, 'Estimate the cost first'],
    [2000, cost, false, 'Accept the fee to continue'],
    [2000, cost, true, null],
  ] as const)('%i coins, cost %#', (count, c, accepted, blocker) => {
    expect(consolidateBlocker(count, c, accepted)).toBe(blocker);
  });
});
