// Progress of a consolidation run, for the banner and the coins screen.

export interface ConsolidationProgress {
  phase: string;
  startCount: number;
  remaining: number;
}

/** 100 when done; else the share of coins merged away, where merging
 *  `startCount` coins into one is the whole run. */
export function consolidationPercent(run: ConsolidationProgress): number {
  if (run.phase === 'done') return 100;
  if (run.startCount <= 0) return 0;
  if (run.startCount === 1) return 100;
  const percent = Math.round(((run.startCount - run.remaining) / (run.startCount - 1)) * 100);
  return Math.min(100, Math.max(0, percent));
}
