// The fiat value of the mature balance at the market price, the price, and
// its 24-hour change.
import type { MarketTicker } from '../../bridge';
import { formatChangePercent, formatUsd } from '../../format/usd';
import { changeLine } from './balance-rules';

export interface MarketLineProps {
  matureTavi: bigint;
  ticker: MarketTicker;
}

export function MarketLine({ matureTavi, ticker }: MarketLineProps) {
  const change = formatChangePercent(ticker.changePercent);
  const changeShown = change ? changeLine(change) : null;
  return (
    <div className="market">
      <p className="market-fiat" title="NonKYC TVO/USDT last price, applied to the mature balance">
        ≈ {formatUsd(matureTavi, ticker)}
      </p>
      <p className="market-price">
        NonKYC · ${ticker.lastPrice} / TVO
        {changeShown && <span className={`market-change tone-${changeShown.tone}`}>{changeShown.text}</span>}
      </p>
    </div>
  );
}
