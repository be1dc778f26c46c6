// What the holder-reward panel shows of a miner's reward record: the bracket,
// the income of the span, the balance needed for the next and the full
// bracket and how long holding at this rate takes, the tier mix and the
// service standing. Integer arithmetic throughout ("bps": 10,000 = 100%).

import type { HolderReward, ServiceStanding } from '../../../bridge';
import { groupThousands } from '../../../format/amount';
import { taviOf } from '../../../format/tavi-text';
import { privateInferenceActive } from '../../../network/private-inference';
import { bpsPercent, daaDuration, daysText, wholeTvo } from './holder-reward-format';

const DAY_WINDOW_DAA = 864_000n;
/** Below this much income history the payout rate is too young to project. */
const MIN_PROJECTION_DAA = 36_000n;
const FULL_BPS = 10_000n;
/** Share of the miner cut each model tier pays; higher tiers pay in full. */
const TIER_PAY_BPS = [6_000n, 7_000n, 8_000n, 9_000n, 10_000n];
const TIER_NAMES_BEFORE = ['Qwen3.5-9B', 'tier 1', 'Gemma-4-12B', 'Qwen3.6-27B', 'Kimi-48B'];
const TIER_NAMES_FROM = ['Qwen3.5-9B', 'tier 1', 'Gemma-4-12B', 'Qwen3.8-27B', 'Kimi-48B'];

export interface IncomeLines {
  mined: string;
  escrow: string | null;
  inference: string | null;
  burned: string;
  burnedAboveZero: boolean;
  payoutRate: string | null;
  tierRate: string | null;
}

export interface TierShare {
  name: string;
  /** "· pays 80%". */
  pays: string;
  /** "62.5%". */
  share: string;
}

export interface StandingLines {
  suspendedUntil: string | null;
  consecutiveMisses: number | null;
  escrowBurned: { count: number; amount: string } | null;
  lifetimeStrikes: number;
}

export type NextBracket =
  | { atTop: true }
  | { atTop: false; progress: number; line: string; fullLine: string | null };

export interface HolderRewardView {
  /** "24h window" or "{windowDaa} daa". */
  windowLabel: string;
  bracket: string;
  /** At 10,000 bps or more: the whole miner cut is paid. */
  bracketFull: boolean;
  span: string;
  income: IncomeLines | null;
  baseEntitlement: string;
  heldRatio: string;
  fullRatio: string;
  effectiveBalance: string;
  /** The full-bracket amount of the effective-balance line, explained apart. */
  fullBracketBalance: string | null;
  fullBracketPercent: number | null;
  tierMix: TierShare[] | null;
  standing: StandingLines | null;
  note: string | null;
  next: NextBracket;
}

export interface PanelContext {
  networkId: string;
  nodeDaa: string | null;
}

const clampPercent = (value: bigint) => Number(value < 0n ? 0n : value > 100n ? 100n : value);
const tierPay = (tier: number) => TIER_PAY_BPS[tier] ?? FULL_BPS;

/** The value of `a / b` with one decimal, the tenths cut: "1.2". */
function tenthsText(a: bigint, b: bigint): string {
  const tenths = (a * 10n) / b;
  return `${tenths / 10n}.${tenths % 10n}`;
}

/** Null without a record or for a wallet that produced nothing: the panel
 *  then shows nothing. */
export function holderRewardView(
  reward: HolderReward | null,
  standing: ServiceStanding | null,
  context: PanelContext,
): HolderRewardView | null {
  if (!reward) return null;
  const productionRaw = taviOf(reward.productionRaw);
  if (productionRaw <= 0n) return null;
  const production = taviOf(reward.production) || 1n;
  const effBalance = taviOf(reward.effBalance);
  const fullBracket = taviOf(reward.fullBracketBalance);
  const windowDaa = taviOf(reward.windowDaa);
  const incomeWindowDaa = taviOf(reward.incomeWindowDaa);
  const paid = taviOf(reward.paid);
  const burned = taviOf(reward.burned);
  const escrow = taviOf(reward.escrow);
  const inference = taviOf(reward.inference);
  const bracketBps = BigInt(Math.trunc(reward.bracketBps));
  const nextBalance = reward.nextBracketBalance === null ? null : taviOf(reward.nextBracketBalance);
  const atTop = reward.nextBracketBps === null || nextBalance === null;

  const fullSpan = windowDaa === DAY_WINDOW_DAA ? '24h' : 'window';
  const spanShorter = incomeWindowDaa > 0n && incomeWindowDaa < windowDaa;
  const span = spanShorter ? daaDuration(incomeWindowDaa) : fullSpan;

  const tierBase = reward.tierBase.map((base) => taviOf(base));
  const baseSum = tierBase.reduce((sum, base) => sum + base, 0n);
  const tierRate =
    baseSum > 0n ? tierBase.reduce((sum, base, tier) => sum + base * tierPay(tier), 0n) / baseSum : null;

  const paidPerWindow = incomeWindowDaa > 0n ? (paid * windowDaa) / incomeWindowDaa : 0n;
  const daysTo = (balance: bigint | null): number | null => {
    if (balance === null || paidPerWindow === 0n || incomeWindowDaa < MIN_PROJECTION_DAA) return null;
    if (balance <= effBalance) return 0;
    return Number(((balance - effBalance) * 10n) / paidPerWindow) / 10;
  };

  const income: IncomeLines | null =
    incomeWindowDaa > 0n
      ? {
          mined: wholeTvo(paid),
          escrow: escrow > 0n ? wholeTvo(escrow) : null,
          inference: inference > 0n ? wholeTvo(inference) : null,
          burned: wholeTvo(burned),
          burnedAboveZero: burned > 0n,
          payoutRate: paid + burned > 0n ? bpsPercent((paid * FULL_BPS) / (paid + burned)) : null,
          tierRate: tierRate === null ? null : bpsPercent(tierRate),
        }
      : null;

  let note: string | null = null;
  if (incomeWindowDaa === 0n) note = 'Mined / burned split not available yet.';
  else if (spanShorter) {
    note = `Mined / burned cover the last ${span} — widening to ${fullSpan} as the node's payout index fills.`;
  }

  let next: NextBracket = { atTop: true };
  if (!atTop && nextBalance !== null) {
    const progress = nextBalance === 0n ? 100 : clampPercent((effBalance * 100n) / nextBalance);
    const shortfall = nextBalance > effBalance ? nextBalance - effBalance : 0n;
    const nextDays = daysTo(nextBalance);
    const fullDays = daysTo(fullBracket > 0n ? fullBracket : null);
    next = {
      atTop: false,
      progress,
      line:
        `Next ${bpsPercent(BigInt(Math.trunc(reward.nextBracketBps ?? 0)))} — hold +${wholeTvo(shortfall)} effective` +
        (nextDays === null ? '' : ` · ${daysText(nextDays)}`),
      fullLine: fullDays === null ? null : `100% in ${daysText(fullDays)} if held at this rate`,
    };
  }

  return {
    windowLabel: windowDaa === DAY_WINDOW_DAA ? '24h window' : `${groupThousands(windowDaa.toString())} daa`,
    bracket: bpsPercent(bracketBps),
    bracketFull: bracketBps >= FULL_BPS,
    span,
    income,
    baseEntitlement: wholeTvo(productionRaw),
    heldRatio: tenthsText(effBalance, production),
    fullRatio: (fullBracket / production).toString(),
    effectiveBalance: fullBracket > 0n ? wholeTvo(effBalance).replace(/ TVO$/, '') : wholeTvo(effBalance),
    fullBracketBalance: fullBracket > 0n ? wholeTvo(fullBracket) : null,
    fullBracketPercent: fullBracket > 0n ? clampPercent((effBalance * 100n) / fullBracket) : null,
    tierMix: tierMix(tierBase, baseSum, context),
    standing: standingLines(standing),
    note,
    next,
  };
}

function tierMix(tierBase: bigint[], baseSum: bigint, context: PanelContext): TierShare[] | null {
  const producing = tierBase.map((base, tier) => ({ base, tier })).filter(({ base }) => base > 0n);
  if (producing.length <= 1) return null;
  const names = privateInferenceActive(context.networkId, context.nodeDaa) ? TIER_NAMES_FROM : TIER_NAMES_BEFORE;
  return producing
    .sort((a, b) => (a.base === b.base ? a.tier - b.tier : a.base > b.base ? -1 : 1))
    .map(({ base, tier }) => ({
      name: names[tier] ?? `tier ${tier}`,
      pays: `· pays ${bpsPercent(tierPay(tier))}`,
      share: `${tenthsText(base * 100n, baseSum)}%`,
    }));
}

function standingLines(standing: ServiceStanding | null): StandingLines | null {
  if (!standing) return null;
  const suspended = standing.suspendedUntilDaaScore !== null;
  const burns = standing.pendingBurnCount > 0;
  if (!suspended && standing.consecutiveMisses <= 0 && !burns && standing.lifetimeStrikes <= 0) return null;
  return {
    suspendedUntil: suspended ? groupThousands(taviOf(standing.suspendedUntilDaaScore).toString()) : null,
    consecutiveMisses: standing.consecutiveMisses > 0 ? standing.consecutiveMisses : null,
    escrowBurned: burns ? { count: standing.pendingBurnCount, amount: wholeTvo(taviOf(standing.pendingBurnTavi)) } : null,
    lifetimeStrikes: standing.lifetimeStrikes,
  };
}
