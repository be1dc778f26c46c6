// The coins screen's rules, free of React: which view shows, the coin count
// and what is left after a run, and the texts built from a run record.

import type { ConsolidateCost, ConsolidateRun, ResultOf } from '../../bridge';
import { formatTavi, formatTaviShort } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';

export type UtxoStats = ResultOf<'engine.utxoStats'>;

export type CoinsView = 'running' | 'outcome' | 'start';

/** How many transaction ids the outcome lists before summing up the rest. */
export const LISTED_TXIDS = 50;

const PHASE_LABELS: Record<string, string> = {
  building: 'reading your UTXOs',
  submitting: 'submitting transactions',
  waiting: 'waiting for confirmation + maturity',
  done: 'finished',
  stopped: 'stopped',
  failed: 'failed',
};

export function phaseLabel(phase: string): string {
  return PHASE_LABELS[phase] ?? phase;
}

/** A run that ended with something to report: transactions, or a failure. */
export function finishedRun(run: ConsolidateRun | null | undefined): ConsolidateRun | null {
  if (!run || run.running) return null;
  return run.txids.length > 0 || run.phase === 'failed' ? run : null;
}

export function coinsView(run: ConsolidateRun | null | undefined): CoinsView {
  if (run?.running) return 'running';
  return finishedRun(run) ? 'outcome' : 'start';
}

/** The count the buttons judge by: the run's while it runs, else the last read. */
export function coinCount(run: ConsolidateRun | null | undefined, stats: UtxoStats | null): number {
  if (run?.running) return run.remaining;
  return stats?.count ?? 0;
}

/** Coins left after a run, when anything tells: the last read, else the run's
 *  own last count when it started with more than one coin. */
export function coinsLeft(run: ConsolidateRun | null | undefined, stats: UtxoStats | null): number | null {
  if (stats) return stats.count;
  const finished = finishedRun(run);
  if (finished && finished.startCount > 1) return finished.remaining;
  return null;
}

function plural(n: number, one: string, many: string): string {
  return n === 1 ? one : many;
}

/** "Round 2/3 · submitting transactions" while running, else "Run stopped". */
export function runStatusText(run: ConsolidateRun): string {
  if (!run.running) return `Run ${phaseLabel(run.phase)}`;
  return `Round ${run.round}/${run.round + run.roundsEstimate - 1} · ${phaseLabel(run.phase)}`;
}

/** "26 txs · 1 failed". */
export function runTxText(run: ConsolidateRun): string {
  const failed = run.txsFailed > 0 ? ` · ${run.txsFailed} failed` : '';
  return `${run.txsSubmitted} ${plural(run.txsSubmitted, 'tx', 'txs')}${failed}`;
}

/** "2000 → 26 UTXOs · fees so far 7.8 TVO", or the plain count. */
export function runCountText(run: ConsolidateRun, count: number): string {
  if (run.startCount > 1) {
    return `${run.startCount} → ${run.remaining} UTXOs · fees so far ${formatTaviShort(taviOf(run.feePaidTavi))} TVO`;
  }
  return `${count} UTXOs`;
}

export function outcomeHeading(run: ConsolidateRun): string {
  if (run.phase === 'failed') return 'Stopped on an error';
  if (run.phase === 'stopped') return 'Stopped';
  return 'Done ✓';
}

/** "26 transactions submitted, 7.8 TVO in fees · 1 failed." */
export function outcomeSummary(run: ConsolidateRun): string {
  const n = run.txsSubmitted;
  const failed = run.txsFailed > 0 ? ` · ${run.txsFailed} failed` : '';
  return `${n} ${plural(n, 'transaction', 'transactions')} submitted, ${formatTavi(taviOf(run.feePaidTavi))} TVO in fees${failed}.`;
}

export function coinsLeftText(left: number | null): string {
  if (left === null) return 'Run it again to check whether anything is left to consolidate.';
  if (left <= 1) return 'Everything is consolidated into a single UTXO.';
  return `${left} UTXOs remain. Run it again if that is still more than you want.`;
}

/** The ids the outcome lists, and the line for the rest. */
export function listedTxids(txids: string[]): { shown: string[]; more: string | null } {
  const rest = txids.length - LISTED_TXIDS;
  return { shown: txids.slice(0, LISTED_TXIDS), more: rest > 0 ? `…and ${rest} more` : null };
}

/** Why "Consolidate" cannot start, in order of precedence; null when it can. */
export function consolidateBlocker(count: number, cost: ConsolidateCost | null, accepted: boolean): string | null {
  if (count <= 1) return 'Nothing to consolidate (1 or fewer UTXOs)';
  if (!cost) return 'Estimate the cost first';
  if (!accepted) return 'Accept the fee to continue';
  return null;
}
