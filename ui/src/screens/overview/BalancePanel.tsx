// The balance of the active wallet: mature TVO, its fiat value, what is still
// pending; a dimmed dash while a wallet switch reads the new wallet's coins.
import type { MarketTicker } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { Dot } from '../../widgets/Dot';
import { balanceSizeStep } from './balance-rules';
import { MarketLine } from './MarketLine';

export interface BalancePanelProps {
  matureTavi: bigint;
  pendingTavi: bigint;
  switching: boolean;
  ticker: MarketTicker | null;
}

export function BalancePanel({ matureTavi, pendingTavi, switching, ticker }: BalancePanelProps) {
  const amount = formatTaviShort(matureTavi);
  return (
    <div className="balance">
      <h2 className="balance-label">Balance</h2>
      {switching ? (
        <>
          <p className="balance-amount balance-switching">
            <span className="balance-number">—</span>
          </p>
          <p className="balance-reading" role="status">
            <Dot tone="warning" pulse />
            Reading this wallet's coins…
          </p>
        </>
      ) : (
        <>
          <p className={`balance-amount balance-step-${balanceSizeStep(amount)}`}>
            <span className="balance-number">{amount}</span>
            <span className="balance-unit">TVO</span>
          </p>
          {ticker && <MarketLine matureTavi={matureTavi} ticker={ticker} />}
          {pendingTavi > 0n && <p className="balance-pending">+{formatTaviShort(pendingTavi)} TVO pending</p>}
        </>
      )}
    </div>
  );
}
