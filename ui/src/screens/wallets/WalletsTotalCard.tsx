// The head of the wallets list: what all wallets hold together.

import type { MarketTicker } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';
import { formatUsd } from '../../format/usd';
import { walletCountBadge } from '../root/header-texts';

export interface WalletsTotalCardProps {
  totalBalanceTavi: string;
  walletCount: number;
  marketTicker: MarketTicker | null;
}

export function WalletsTotalCard({ totalBalanceTavi, walletCount, marketTicker }: WalletsTotalCardProps) {
  const total = taviOf(totalBalanceTavi);
  return (
    <div className="wallets-total">
      <div>
        <p className="wallets-total-label">Total · all wallets</p>
        <p className="wallets-total-amount">
          {formatTaviShort(total)} TVO
          {marketTicker && <span className="wallets-total-fiat">≈ {formatUsd(total, marketTicker)}</span>}
        </p>
      </div>
      <span className="wallets-count-badge">{walletCountBadge(walletCount)}</span>
    </div>
  );
}
