// The TVO market price for screens that show fiat values: subscribing starts
// the engine's market feed, leaving the last screen stops it.
import { useEffect } from 'react';
import { useBridge, useEngineState, type MarketTicker } from '../bridge';

export function useMarketTicker(): MarketTicker | null {
  const bridge = useBridge();
  useEffect(() => {
    let left = false;
    let subscription: number | null = null;
    const unwatch = (id: number) => void bridge.call('engine.unwatchMarketTicker', { id }).catch(() => {});
    bridge.call('engine.watchMarketTicker').then(
      (id) => {
        if (left) unwatch(id);
        else subscription = id;
      },
      () => {},
    );
    return () => {
      left = true;
      if (subscription !== null) unwatch(subscription);
    };
  }, [bridge]);
  return useEngineState().marketTicker;
}
