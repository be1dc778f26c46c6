import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeProvider, type ConsolidateRun, type EngineState } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { ConsolidateScreen } from './ConsolidateScreen';

afterEach(cleanup);

const COST = { utxoCount: 2000, txCount: 26, rounds: 2, runs: 1, txsPerRun: 6000, feeTavi: '780000000' };

function run(over: Partial<ConsolidateRun>): ConsolidateRun {
  return {
    running: true,
    round: 1,
    roundsEstimate: 2,
    startCount: 2000,
    remaining: 2000,
    txsSubmitted: 0,
    txsFailed: 0,
    txids: [],
    feePaidTavi: '0',
    startedAt: 0,
    lastError: null,
    stopRequested: false,
    phase: 'building',
    ...over,
  };
}

function open(handlers: Record<string, Handler>, state: Partial<EngineState> = {}) {
  const engine = fakeEngine(
    {
      'engine.utxoStats': () => ({ count: 2000, totalTavi: '1000000000000' }),
      'engine.estimateConsolidateCost': () => COST,
      'engine.clearConsolidateRun': () => null,
      'engine.stopConsolidate': () => null,
      ...handlers,
    },
    state,
  );
  let closed = 0;
  render(
    <BridgeProvider client={engine.client}>
      <ConsolidateScreen onClose={() => (closed += 1)} />
    </BridgeProvider>,
  );
  return { engine, closed: () => closed };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name });

describe('coins screen', () => {
  it('needs an estimate and the accepted fee before it consolidates, with that fee as the limit', async () => {
    const { engine } = open({
      'engine.consolidate': () => {
        engine.push({ consolidateRun: run({}), isConsolidating: true });
        return new Promise(() => undefined);
      },
    });
    await screen.findByText('2000');
    expect(screen.getByText('10,000 TVO')).toBeTruthy();
    expect(button('Consolidate').title).toBe('Estimate the cost first');
    fireEvent.click(button('Estimate what this will cost'));
    await screen.findByText('Estimated cost');
    expect(screen.queryByText('Runs')).toBeNull();
    expect(screen.getByText('7.8 TVO')).toBeTruthy();
    expect(button('Consolidate')).toHaveProperty('disabled', true);
    expect(button('Consolidate').title).toBe('Accept the fee to continue');
    fireEvent.click(screen.getByLabelText('I accept paying up to 7.8 TVO in network fees.'));
    expect(button('Consolidate')).toHaveProperty('disabled', false);
    fireEvent.click(button('Consolidate'));
    await screen.findByRole('button', { name: 'Run in background' });
    expect(engine.calls.find((c) => c.cmd === 'engine.consolidate')?.args).toEqual({ feeLimit: '780000000' });
    expect(screen.getByText('…')).toBeTruthy();
  });

  it.each([0, 1])('with %i coins there is nothing to do', async (count) => {
    open({ 'engine.utxoStats': () => ({ count, totalTavi: '0' }) });
    await screen.findByText(String(count));
    expect(button('Estimate what this will cost')).toHaveProperty('disabled', true);
    expect(button('Nothing to do')).toHaveProperty('disabled', true);
    expect(button('Nothing to do').title).toBe('Nothing to consolidate (1 or fewer UTXOs)');
  });

  it('shows the runs and the per-run limit for more than 6000 transactions', async () => {
    open({ 'engine.estimateConsolidateCost': () => ({ ...COST, utxoCount: 500_000, txCount: 6329, runs: 2 }) });
    await screen.findByText('2000');
    fireEvent.click(button('Estimate what this will cost'));
    await screen.findByText('Runs');
    expect(
      screen.getByText(
        'Each run sends at most 6000 transactions, then stops. Run Consolidate again to continue; you can stop after any run.',
      ),
    ).toBeTruthy();
  });

  it('follows a running run, says "Stopping…" at once and never reads coins meanwhile', async () => {
    const running = run({ round: 2, roundsEstimate: 1, remaining: 26, txsSubmitted: 25, phase: 'waiting', feePaidTavi: '750000000' });
    const { engine, closed } = open({}, { consolidateRun: running, isConsolidating: true });
    expect(screen.getByText('Round 2/2 · waiting for confirmation + maturity')).toBeTruthy();
    expect(screen.getByText('25 txs')).toBeTruthy();
    expect(screen.getByText('2000 → 26 UTXOs · fees so far 7.5 TVO')).toBeTruthy();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('99');
    fireEvent.click(button('Stop'));
    expect(button('Stopping…')).toHaveProperty('disabled', true);
    await waitFor(() => expect(engine.calls.some((c) => c.cmd === 'engine.stopConsolidate')).toBe(true));
    fireEvent.click(button('Run in background'));
    expect(closed()).toBe(1);
    expect(engine.calls.some((c) => c.cmd === 'engine.utxoStats')).toBe(false);
  });

  it('reads the coins when the run ends and shows its outcome', async () => {
    const { engine, closed } = open({ 'engine.utxoStats': () => ({ count: 1, totalTavi: '999000000000' }) }, {
      consolidateRun: run({}),
      isConsolidating: true,
    });
    const txids = Array.from({ length: 81 }, (_, i) => i.toString(16).padStart(64, '0'));
    act(() =>
      engine.push({
        consolidateRun: run({ running: false, phase: 'done', remaining: 1, txsSubmitted: 81, txids, feePaidTavi: '2430000000' }),
      }),
    );
    await screen.findByText('Done ✓');
    await screen.findByText(/Everything is consolidated into a single UTXO\./);
    expect(screen.getByText(/^81 transactions submitted, 24\.3 TVO in fees\./)).toBeTruthy();
    const list = screen.getByRole('region', { name: 'Transaction ids' });
    expect(within(list).getAllByLabelText('Transaction id')).toHaveLength(50);
    expect(within(list).getByText('…and 31 more')).toBeTruthy();
    expect(button('Consolidate again')).toHaveProperty('disabled', true);
    expect(button('Consolidate again').title).toBe('Nothing left to consolidate');
    fireEvent.click(button('Done'));
    expect(closed()).toBe(1);
    await waitFor(() => expect(engine.calls.some((c) => c.cmd === 'engine.clearConsolidateRun')).toBe(true));
  });

  it('shows a failed run with its error, and starts over on "Consolidate again"', async () => {
    const failure = 'The consolidation transactions did not confirm in time.';
    const { engine } = open({
      'engine.clearConsolidateRun': () => engine.push({ consolidateRun: null }),
    }, {
      consolidateRun: run({ running: false, phase: 'failed', txids: ['aa'], txsSubmitted: 1, txsFailed: 2, lastError: failure, feePaidTavi: '30000000' }),
    });
    expect(screen.getByText('Stopped on an error')).toBeTruthy();
    expect(screen.getByText(failure)).toBeTruthy();
    expect(screen.getByText(/^1 transaction submitted, 0\.3 TVO in fees · 2 failed\./)).toBeTruthy();
    await screen.findByText('2000');
    fireEvent.click(button('Consolidate again'));
    await screen.findByRole('button', { name: 'Estimate what this will cost' });
  });

  it('offers a retry when the coins cannot be read, and shows a refused run in the start view', async () => {
    let reads = 0;
    open({
      'engine.utxoStats': () => {
        reads += 1;
        if (reads === 1) throw new Error('timeout after 90000ms (utxo-fetch)');
        return { count: 5, totalTavi: '500000000' };
      },
      'engine.consolidate': () => {
        throw new Error('Connect to a synced node first.');
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Could not read, retry' }));
    await screen.findByText('5');
    fireEvent.click(button('Estimate what this will cost'));
    fireEvent.click(await screen.findByLabelText('I accept paying up to 7.8 TVO in network fees.'));
    fireEvent.click(button('Consolidate'));
    await screen.findByText('Connect to a synced node first.');
    await screen.findByText('5');
  });
});
