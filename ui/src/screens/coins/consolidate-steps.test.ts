import { describe, expect, it } from 'vitest';
import type { ConsolidateCost } from '../../bridge';
import { coinsStep, INITIAL_COINS_SCREEN, type CoinsAction, type CoinsScreen, type StartStep } from './consolidate-steps';

const COST: ConsolidateCost = { utxoCount: 500, txCount: 7, rounds: 2, runs: 1, txsPerRun: 7, feeTavi: '210000000' };
const STATS = { count: 500, totalTavi: '5000000000' };
const priced = (accepted = false, starting = false): StartStep => ({ step: 'priced', cost: COST, accepted, starting });
const unpriced = (estimating = false): StartStep => ({ step: 'unpriced', estimating });
const read: CoinsScreen['coins'] = { read: 'done', stats: STATS };
const with_ = (start: StartStep, error: string | null = null, coins: CoinsScreen['coins'] = read): CoinsScreen => ({
  ...INITIAL_COINS_SCREEN,
  coins,
  start,
  error,
});

describe('coinsStep', () => {
  it.each<[string, CoinsScreen, CoinsAction, CoinsScreen]>([
    ['takes a coin read', INITIAL_COINS_SCREEN, { type: 'coinsRead', stats: STATS }, with_(unpriced())],
    ['keeps the last read beside the retry', with_(unpriced()), { type: 'coinsUnread' }, with_(unpriced(), null, { read: 'failed', stats: STATS })],
    ['estimating clears the last error', with_(unpriced(), 'Could not estimate the cost.'), { type: 'estimating' }, with_(unpriced(true))],
    ['a price asks for the fee to be accepted', with_(unpriced(true)), { type: 'priced', cost: COST }, with_(priced())],
    ['a failed estimate shows why and stays unpriced', with_(unpriced(true)), { type: 'failed', error: 'Not connected to a node.' }, with_(unpriced(), 'Not connected to a node.')],
    ['the fee is accepted', with_(priced()), { type: 'accepted', accepted: true }, with_(priced(true))],
    ['an unaccepted fee does not start', with_(priced()), { type: 'starting' }, with_(priced())],
    ['an unpriced run does not start', with_(unpriced()), { type: 'starting' }, with_(unpriced())],
    ['starting forgets the coin read', with_(priced(true), 'x'), { type: 'starting' }, with_(priced(true, true), null, { read: 'reading' })],
    ['starts once', with_(priced(true, true)), { type: 'starting' }, with_(priced(true, true))],
    ['the acceptance holds while starting', with_(priced(true, true)), { type: 'accepted', accepted: false }, with_(priced(true, true))],
    ['a refused run shows why, price kept', with_(priced(true, true)), { type: 'startEnded', error: 'A consolidation is already running.' }, with_(priced(true), 'A consolidation is already running.')],
    ['again forgets the price and the error', with_(priced(true), 'x'), { type: 'again' }, with_(unpriced())],
    ['a late price does not replace an accepted one', with_(priced(true)), { type: 'priced', cost: { ...COST, feeTavi: '1' } }, with_(priced(true))],
  ])('%s', (_, before, action, after) => {
    expect(coinsStep(before, action)).toEqual(after);
  });

  it('remembers which run Stop was pressed for', () => {
    expect(coinsStep(INITIAL_COINS_SCREEN, { type: 'stopPressed', runStartedAt: 42 }).stopPressedFor).toBe(42);
  });
});
