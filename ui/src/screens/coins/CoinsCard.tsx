// The card at the top of the coins screen: the coin count and total, and,
// while a run is kept in the engine, its progress.

import type { ConsolidateRun } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';
import { Dot } from '../../widgets/Dot';
import { ProgressBar } from '../../widgets/ProgressBar';
import { consolidationPercent } from '../../widgets/consolidation-percent';
import { runCountText, runStatusText, runTxText, type UtxoStats } from './coins-rules';

export interface CoinsCardProps {
  stats: UtxoStats | null;
  statsFailed: boolean;
  run: ConsolidateRun | null;
  coinCount: number;
  onRetry: () => void;
}

export function CoinsCard({ stats, statsFailed, run, coinCount, onRetry }: CoinsCardProps) {
  return (
    <section className="coins-card" aria-label="Coins">
      <div className="coins-row">
        <span>Coins (UTXOs) on this wallet</span>
        {statsFailed ? (
          <button type="button" className="coins-retry" onClick={onRetry}>
            Could not read, retry
          </button>
        ) : (
          <span className={stats ? 'coins-count' : 'coins-count coins-count-unknown'}>{stats ? stats.count : '…'}</span>
        )}
      </div>
      {stats ? (
        <div className="coins-row">
          <span>Total</span>
          <span className="coins-total">{formatTaviShort(taviOf(stats.totalTavi))} TVO</span>
        </div>
      ) : null}
      {run ? (
        <div className="coins-run">
          <ProgressBar percent={consolidationPercent(run)} tall label="Consolidation progress" />
          <div className="coins-row coins-run-status">
            <span className="coins-run-phase">
              {run.running ? <Dot tone="good" pulse /> : null}
              {runStatusText(run)}
            </span>
            <span>{runTxText(run)}</span>
          </div>
          <p className="coins-run-count">{runCountText(run, coinCount)}</p>
        </div>
      ) : null}
    </section>
  );
}
