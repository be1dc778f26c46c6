// The coins screen's own state as one value: the last coin read, and the
// start view's step — unpriced (estimating while the engine prices it), then
// priced with the fee accepted or not, starting while "Consolidate" waits for
// the run. The run itself lives in the engine.

import type { ConsolidateCost } from '../../bridge';
import type { UtxoStats } from './coins-rules';

export type CoinsRead =
  | { read: 'reading' }
  | { read: 'done'; stats: UtxoStats }
  /** The last good read stays shown beside the retry. */
  | { read: 'failed'; stats: UtxoStats | null };

export type StartStep =
  | { step: 'unpriced'; estimating: boolean }
  | { step: 'priced'; cost: ConsolidateCost; accepted: boolean; starting: boolean };

export interface CoinsScreen {
  coins: CoinsRead;
  start: StartStep;
  error: string | null;
  /** The run (by its start time) whose "Stop" was pressed: it reads
   *  "Stopping…" at once, before the engine reports the request. */
  stopPressedFor: number | null;
}

export type CoinsAction =
  | { type: 'coinsRead'; stats: UtxoStats }
  | { type: 'coinsUnread' }
  | { type: 'estimating' }
  | { type: 'priced'; cost: ConsolidateCost }
  | { type: 'failed'; error: string }
  | { type: 'accepted'; accepted: boolean }
  /** "Consolidate": the coins are read afresh once the engine answers. */
  | { type: 'starting' }
  | { type: 'startEnded'; error?: string }
  | { type: 'stopPressed'; runStartedAt: number }
  /** "Consolidate again": a new estimate for what is left. */
  | { type: 'again' };

export const INITIAL_COINS_SCREEN: CoinsScreen = {
  coins: { read: 'reading' },
  start: { step: 'unpriced', estimating: false },
  error: null,
  stopPressedFor: null,
};

export function statsOf(coins: CoinsRead): UtxoStats | null {
  return coins.read === 'reading' ? null : coins.stats;
}

export function coinsStep(screen: CoinsScreen, action: CoinsAction): CoinsScreen {
  const { start } = screen;
  switch (action.type) {
    case 'coinsRead':
      return { ...screen, coins: { read: 'done', stats: action.stats } };
    case 'coinsUnread':
      return { ...screen, coins: { read: 'failed', stats: statsOf(screen.coins) } };
    case 'estimating':
      return start.step === 'unpriced' ? { ...screen, error: null, start: { step: 'unpriced', estimating: true } } : screen;
    case 'priced':
      return start.step === 'unpriced' ? { ...screen, start: { step: 'priced', cost: action.cost, accepted: false, starting: false } } : screen;
    case 'failed':
      return start.step === 'unpriced' ? { ...screen, error: action.error, start: { step: 'unpriced', estimating: false } } : screen;
    case 'accepted':
      return start.step === 'priced' && !start.starting ? { ...screen, start: { ...start, accepted: action.accepted } } : screen;
    case 'starting':
      if (start.step !== 'priced' || !start.accepted || start.starting) return screen;
      return { ...screen, error: null, coins: { read: 'reading' }, start: { ...start, starting: true } };
    case 'startEnded':
      if (start.step !== 'priced' || !start.starting) return screen;
      return { ...screen, error: action.error ?? null, start: { ...start, starting: false } };
    case 'stopPressed':
      return { ...screen, stopPressedFor: action.runStartedAt };
    case 'again':
      return { ...screen, error: null, start: { step: 'unpriced', estimating: false } };
  }
}
