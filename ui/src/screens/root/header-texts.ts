// Texts of the header's wallet switcher and of the consolidation banner.
import type { ConsolidateRun, MarketTicker } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { formatUsd } from '../../format/usd';

export function walletCountBadge(count: number): string {
  return `${count} ${count === 1 ? 'wallet' : 'wallets'}`;
}

/** "{total} TVO all wallets" (or "total" for one wallet), then the fiat
 *  value when the market feed has a price. */
export function walletTotalLine(count: number, totalTavi: bigint, ticker: MarketTicker | null): string {
  const scope = count > 1 ? 'all wallets' : 'total';
  const fiat = ticker ? ` · ${formatUsd(totalTavi, ticker)}` : '';
  return `${formatTaviShort(totalTavi)} TVO ${scope}${fiat}`;
}

export function walletSwitcherTooltip(count: number): string {
  return count > 1
    ? `Switch between your ${count} wallets, rename, add or remove them`
    : 'Manage your wallets — rename, add or import another';
}

export function consolidationBannerText(run: ConsolidateRun): { progress: string; coins: string } {
  const lastRound = run.round + run.roundsEstimate - 1;
  const txs = `${run.txsSubmitted} tx${run.txsSubmitted === 1 ? '' : 's'}`;
  return {
    progress: `Consolidating · round ${run.round}/${lastRound} · ${txs}`,
    coins: `${run.startCount} → ${run.remaining} UTXOs`,
  };
}
