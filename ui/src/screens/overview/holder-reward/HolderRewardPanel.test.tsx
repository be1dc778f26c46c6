import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient, BridgeProvider, INITIAL_ENGINE_STATE, type EngineState, type HolderReward } from '../../../bridge';
import { HOLDER_REWARD_EVERY_MS } from './use-holder-reward';
import { HolderRewardPanel } from './HolderRewardPanel';

const miner = (address: string, productionRaw: string): HolderReward => ({
  address,
  virtualDaaScore: '1000',
  effBalance: '100000000000',
  productionRaw,
  production: productionRaw === '0' ? '1' : productionRaw,
  bracketBps: 5_000,
  nextBracketBps: null,
  nextBracketBalance: null,
  fullBracketBalance: '0',
  windowDaa: '864000',
  active: true,
  paid: '0',
  burned: '0',
  escrow: '0',
  inference: '0',
  incomeWindowDaa: '0',
  tierBase: [],
});

function engine(answer: () => HolderReward | null) {
  const calls: string[] = [];
  const client = new BridgeClient({
    async send(text: string) {
      const { id, cmd, args } = JSON.parse(text);
      calls.push(cmd === 'engine.serviceStandingFor' ? `${cmd} ${args.address}` : cmd);
      const result = cmd === 'engine.holderReward' ? answer() : null;
      return JSON.stringify({ id, ok: true, result });
    },
  });
  const push = (state: Partial<EngineState>) =>
    act(() => client.receive(JSON.stringify({ event: 'state', state: { ...INITIAL_ENGINE_STATE, ...state } })));
  return { client, calls, push };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('HolderRewardPanel', () => {
  it('loads at once and every minute while connected, with the standing of the answering address', async () => {
    let record: HolderReward | null = miner('tavrodev:qa', '0');
    const { client, calls, push } = engine(() => record);
    push({ conn: 'connected', receiveAddress: 'tavrodev:qa', isOpen: true });
    render(
      <BridgeProvider client={client}>
        <HolderRewardPanel />
      </BridgeProvider>,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls).toEqual(['engine.holderReward', 'engine.serviceStandingFor tavrodev:qa']);
    expect(screen.queryByText('Holder reward')).toBeNull();

    record = miner('tavrodev:qb', '500000000');
    await act(() => vi.advanceTimersByTimeAsync(HOLDER_REWARD_EVERY_MS));
    expect(calls.slice(2)).toEqual(['engine.holderReward', 'engine.serviceStandingFor tavrodev:qb']);
    expect(screen.getByText('Holder reward')).toBeTruthy();
    expect(screen.getByText('50%')).toBeTruthy();

    push({ conn: 'disconnected', receiveAddress: 'tavrodev:qa', isOpen: true });
    expect(screen.queryByText('Holder reward')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(3 * HOLDER_REWARD_EVERY_MS));
    expect(calls).toHaveLength(4);
  });
});
