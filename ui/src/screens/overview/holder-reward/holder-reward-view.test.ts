import { describe, expect, it } from 'vitest';
import type { HolderReward, ServiceStanding } from '../../../bridge';
import { holderRewardView } from './holder-reward-view';

const TVO = 100_000_000n;
const tvo = (n: number | bigint) => (BigInt(n) * TVO).toString();

/** A miner holding 1,000 TVO effective, producing 100 TVO a day, at 75% of
 *  the cut, 3,000 TVO short of the next rung at 4,000, full at 10,000; paid 60
 *  and burned 40 TVO over the whole day. */
const reward = (changes: Partial<HolderReward> = {}): HolderReward => ({
  address: 'tavrodev:qminer',
  virtualDaaScore: '5000000',
  effBalance: tvo(1_000),
  productionRaw: tvo(100),
  production: tvo(100),
  bracketBps: 7_500,
  nextBracketBps: 8_000,
  nextBracketBalance: tvo(4_000),
  fullBracketBalance: tvo(10_000),
  windowDaa: '864000',
  active: true,
  paid: tvo(60),
  burned: tvo(40),
  escrow: '0',
  inference: '0',
  incomeWindowDaa: '864000',
  tierBase: [],
  ...changes,
});
const devnet = { networkId: 'devnet', nodeDaa: '5000000' };
const view = (changes: Partial<HolderReward> = {}, standing: ServiceStanding | null = null, context = devnet) =>
  holderRewardView(reward(changes), standing, context);

describe('holderRewardView', () => {
  it('shows nothing without a record or for an address that is not a miner', () => {
    expect(holderRewardView(null, null, devnet)).toBeNull();
    expect(view({ productionRaw: '0', production: '1' })).toBeNull();
  });

  it('reads a miner on the way up over a full day', () => {
    expect(view()).toEqual({
      windowLabel: '24h window',
      bracket: '75%',
      bracketFull: false,
      span: '24h',
      income: {
        mined: '60 TVO',
        escrow: null,
        inference: null,
        burned: '40 TVO',
        burnedAboveZero: true,
        payoutRate: '60%',
        tierRate: null,
      },
      baseEntitlement: '100 TVO',
      heldRatio: '10.0',
      fullRatio: '100',
      effectiveBalance: '1,000',
      fullBracketBalance: '10,000 TVO',
      fullBracketPercent: 10,
      tierMix: null,
      standing: null,
      note: null,
      next: {
        atTop: false,
        progress: 25,
        line: 'Next 80% — hold +3,000 TVO effective · ~7 weeks',
        fullLine: '100% in ~5 months if held at this rate',
      },
    });
  });

  it('projects from a short span, says so, and names the span by its length', () => {
    const young = view({ incomeWindowDaa: '54000', paid: tvo(6), burned: '0', windowDaa: '864000' });
    expect(young?.span).toBe('1.5h');
    expect(young?.note).toBe("Mined / burned cover the last 1.5h — widening to 24h as the node's payout index fills.");
    // 6 TVO per 1.5 h is 96 TVO a day: 3,000 TVO take 31.2 days.
    expect(young?.next).toMatchObject({ line: 'Next 80% — hold +3,000 TVO effective · ~4 weeks' });
  });

  it('does not project from less than an hour of income, nor without income', () => {
    expect(view({ incomeWindowDaa: '35999' })?.next).toMatchObject({ line: 'Next 80% — hold +3,000 TVO effective', fullLine: null });
    const none = view({ incomeWindowDaa: '0', windowDaa: '100000' });
    expect(none).toMatchObject({ income: null, note: 'Mined / burned split not available yet.', windowLabel: '100,000 daa', span: 'window' });
    expect(none?.next).toMatchObject({ fullLine: null });
  });

  it('reads the top rung, a full bracket and escrow and inference income', () => {
    const top = view({
      bracketBps: 10_000,
      nextBracketBps: null,
      nextBracketBalance: null,
      effBalance: tvo(12_000),
      escrow: tvo(5),
      inference: tvo(2),
      fullBracketBalance: '0',
    });
    expect(top).toMatchObject({ bracket: '100%', bracketFull: true, next: { atTop: true }, fullBracketPercent: null });
    expect(top?.effectiveBalance).toBe('12,000 TVO');
    expect(top?.income).toMatchObject({ escrow: '5 TVO', inference: '2 TVO' });
  });

  it("weights the tier bracket by production and names the tiers by the network's model table", () => {
    const mixed = { tierBase: [tvo(25), '0', '0', tvo(75)] };
    const before = view(mixed);
    expect(before?.income?.tierRate).toBe('82.5%');
    expect(before?.tierMix).toEqual([
      { name: 'Qwen3.6-27B', pays: '· pays 90%', share: '75.0%' },
      { name: 'Qwen3.5-9B', pays: '· pays 60%', share: '25.0%' },
    ]);
    const after = view(mixed, null, { networkId: 'testnet-10', nodeDaa: '6000' });
    expect(after?.tierMix?.[0].name).toBe('Qwen3.8-27B');
    expect(view({ tierBase: [tvo(1), tvo(1), tvo(1), tvo(1), tvo(1), tvo(3)] })?.tierMix?.[0]).toEqual({
      name: 'tier 5',
      pays: '· pays 100%',
      share: '37.5%',
    });
    expect(view({ tierBase: ['0', tvo(5)] })?.tierMix).toBeNull();
  });

  it('shows the service standing only when something stands against the miner', () => {
    const clean: ServiceStanding = {
      consecutiveMisses: 0,
      lastStrikeDaaScore: null,
      suspendedUntilDaaScore: null,
      pendingBurnCount: 0,
      pendingBurnTavi: '0',
      lifetimeStrikes: 0,
    };
    expect(view({}, clean)?.standing).toBeNull();
    expect(view({}, { ...clean, lifetimeStrikes: 2 })?.standing).toEqual({
      suspendedUntil: null,
      consecutiveMisses: null,
      escrowBurned: null,
      lifetimeStrikes: 2,
    });
    expect(
      view({}, { ...clean, suspendedUntilDaaScore: '5123456', consecutiveMisses: 3, pendingBurnCount: 2, pendingBurnTavi: tvo(7) })
        ?.standing,
    ).toEqual({ suspendedUntil: '5,123,456', consecutiveMisses: 3, escrowBurned: { count: 2, amount: '7 TVO' }, lifetimeStrikes: 0 });
  });
});
