import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActivityEntry, ReceivedEntry } from '../../bridge';
import { ACTIVITY_FALLBACK, OverviewRefresher, type OverviewLists, type RefreshSource } from './overview-refresh';

const sentEntry = (id: string): ActivityEntry => ({
  id,
  type: 'outgoing',
  direction: 'out',
  amountTavi: '1',
  timestamp: 1,
  fromAddress: null,
});
const receivedEntry = (txid: string): ReceivedEntry => ({ txid, amountTavi: '5', daaScore: '3', isCoinbase: true });

/** An engine whose reads wait until the test answers them, one by one. */
function scriptedEngine() {
  const waiting: { op: string; resolve: (value: unknown) => void; reject: (error: Error) => void }[] = [];
  const read = <T,>(op: string) =>
    new Promise<T>((resolve, reject) => waiting.push({ op, resolve: resolve as (v: unknown) => void, reject }));
  const source: RefreshSource & { open: boolean } = {
    open: true,
    isOpen: () => source.open,
    history: () => read('history'),
    receivedEntries: () => read('receivedEntries'),
    refreshBalanceFromUtxos: vi.fn(() => new Promise(() => {})),
    refreshWalletTotals: vi.fn(() => Promise.reject(new Error('ignored'))),
  };
  const next = (op: string) => {
    const index = waiting.findIndex((w) => w.op === op);
    if (index < 0) throw new Error(`no ${op} is waiting`);
    return waiting.splice(index, 1)[0];
  };
  const answer = async (op: string, value: unknown) => {
    next(op).resolve(value);
    await vi.advanceTimersByTimeAsync(0);
  };
  const fail = async (op: string, message: string) => {
    next(op).reject(new Error(message));
    await vi.advanceTimersByTimeAsync(0);
  };
  const pending = () => waiting.map((w) => w.op);
  return { source, answer, fail, pending };
}

function setup() {
  const engine = scriptedEngine();
  const seen: OverviewLists[] = [];
  const refresher = new OverviewRefresher(engine.source, (lists) => seen.push(lists));
  const completeRefresh = async (sent: ActivityEntry[], received: ReceivedEntry[]) => {
    await engine.answer('history', sent);
    await engine.answer('receivedEntries', received);
  };
  return { ...engine, refresher, seen, completeRefresh };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('OverviewRefresher', () => {
  it('loads visibly at once on the first refresh, starting the balance reads without waiting', async () => {
    const { refresher, source, completeRefresh } = setup();
    refresher.restart();
    expect(refresher.current.loading).toBe(true);
    expect(source.refreshBalanceFromUtxos).toHaveBeenCalledOnce();
    expect(source.refreshWalletTotals).toHaveBeenCalledOnce();
    await completeRefresh([sentEntry('s1')], [receivedEntry('r1')]);
    expect(refresher.current).toMatchObject({ loading: false, loadedOnce: true, error: null });
    expect(refresher.current.received.map((e) => e.txid)).toEqual(['r1']);
    refresher.stop();
  });

  it('shows a repeat visible refresh as loading only after 250 ms', async () => {
    const { refresher, completeRefresh, seen } = setup();
    refresher.restart();
    await completeRefresh([], []);
    void refresher.refresh(true);
    await vi.advanceTimersByTimeAsync(249);
    expect(refresher.current.loading).toBe(false);
    await completeRefresh([], []);
    await vi.advanceTimersByTimeAsync(1000);
    const turnedBusy = seen.filter((lists, i) => lists.loading && !seen[i - 1]?.loading);
    expect(turnedBusy).toHaveLength(1);

    void refresher.refresh(true);
    await vi.advanceTimersByTimeAsync(250);
    expect(refresher.current.loading).toBe(true);
    await completeRefresh([], []);
    expect(refresher.current.loading).toBe(false);
    refresher.stop();
  });

  it('keeps an unchanged list as it was, so its rows are not redrawn', async () => {
    const { refresher, completeRefresh } = setup();
    refresher.restart();
    await completeRefresh([sentEntry('s1')], [receivedEntry('r1')]);
    const { sent, received } = refresher.current;
    void refresher.refresh(false);
    await completeRefresh([sentEntry('s1')], [receivedEntry('r1'), receivedEntry('r2')]);
    expect(refresher.current.sent).toBe(sent);
    expect(refresher.current.received).not.toBe(received);
    refresher.stop();
  });

  it('shows a failed explorer read, keeps the received list and still takes the sent list', async () => {
    const { refresher, answer, fail, completeRefresh } = setup();
    refresher.restart();
    await completeRefresh([sentEntry('s1')], [receivedEntry('r1')]);
    void refresher.refresh(true);
    await answer('history', [sentEntry('s2'), sentEntry('s1')]);
    await fail('receivedEntries', 'Explorer API unreachable — transaction history not updated.');
    expect(refresher.current).toMatchObject({
      error: 'Explorer API unreachable — transaction history not updated.',
      loading: false,
    });
    expect(refresher.current.sent.map((e) => e.id)).toEqual(['s2', 's1']);
    expect(refresher.current.received.map((e) => e.txid)).toEqual(['r1']);

    void refresher.refresh(false);
    await fail('history', '');
    expect(refresher.current.error).toBe(ACTIVITY_FALLBACK);
    void refresher.refresh(false);
    await completeRefresh([], []);
    expect(refresher.current.error).toBeNull();
    refresher.stop();
  });

  it('skips a silent refresh while one runs, but never a visible one', async () => {
    const { refresher, pending } = setup();
    refresher.restart();
    void refresher.refresh(false);
    expect(pending()).toEqual(['history']);
    void refresher.refresh(true);
    expect(pending()).toEqual(['history', 'history']);
    refresher.stop();
  });

  it('refreshes silently every 15 s until stopped', async () => {
    const { refresher, pending, completeRefresh } = setup();
    refresher.restart();
    await completeRefresh([], []);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(pending()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(pending()).toEqual(['history']);
    await completeRefresh([], []);
    refresher.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(pending()).toEqual([]);
  });

  it('empties the lists for a new wallet and drops what the old wallet still answers', async () => {
    const { refresher, answer, completeRefresh } = setup();
    refresher.restart();
    await completeRefresh([sentEntry('old')], [receivedEntry('old')]);
    void refresher.refresh(true);
    refresher.restart();
    expect(refresher.current).toMatchObject({ sent: [], received: [], loading: true, loadedOnce: false });
    await answer('history', [sentEntry('stale')]);
    expect(refresher.current.sent).toEqual([]);
    await completeRefresh([sentEntry('new')], []);
    expect(refresher.current.sent.map((e) => e.id)).toEqual(['new']);
    expect(refresher.current.loading).toBe(false);
    refresher.stop();
  });

  it('reads nothing while the wallet is locked', async () => {
    const { refresher, source, pending } = setup();
    source.open = false;
    refresher.restart();
    expect(pending()).toEqual([]);
    expect(refresher.current.loading).toBe(false);
    refresher.stop();
  });
});
