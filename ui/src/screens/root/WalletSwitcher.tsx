// The active wallet in the header: its name, how many wallets there are and
// their total. Opens the wallets screen.
import markUrl from '../../../../assets/tavro-mark.png';
import type { MarketTicker } from '../../bridge';
import { taviOf } from '../../format/tavi-text';
import { walletCountBadge, walletSwitcherTooltip, walletTotalLine } from './header-texts';

export interface WalletSwitcherProps {
  alias: string;
  walletCount: number;
  totalBalanceTavi: string;
  marketTicker: MarketTicker | null;
  onOpen: () => void;
}

export function WalletSwitcher({ alias, walletCount, totalBalanceTavi, marketTicker, onOpen }: WalletSwitcherProps) {
  const count = walletCount > 0 ? walletCount : 1;
  return (
    <button type="button" className="wallet-switcher" title={walletSwitcherTooltip(count)} onClick={onOpen}>
      <img src={markUrl} alt="" width={28} height={28} />
      <span className="wallet-switcher-text">
        <span className="wallet-switcher-top">
          <span className="wallet-switcher-alias">{alias}</span>
          <span className="wallet-switcher-chevron" aria-hidden="true">
            ▾
          </span>
          <span className="wallet-switcher-count">{walletCountBadge(count)}</span>
        </span>
        <span className="wallet-switcher-total">{walletTotalLine(count, taviOf(totalBalanceTavi), marketTicker)}</span>
      </span>
    </button>
  );
}
