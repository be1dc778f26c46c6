import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeClient, BridgeProvider } from '../bridge';
import { useMarketTicker } from './use-market-ticker';

function Price() {
  const ticker = useMarketTicker();
  return <p>{ticker ? ticker.lastPrice : 'no price'}</p>;
}

afterEach(cleanup);

describe('useMarketTicker', () => {
  it('watches the feed while shown, reads the pushed ticker, and ends its own subscription', async () => {
    const calls: string[] = [];
    const client = new BridgeClient({
      async send(text: string) {
        const { id, cmd, args } = JSON.parse(text);
        calls.push(cmd === 'engine.unwatchMarketTicker' ? `${cmd} ${args.id}` : cmd);
        return JSON.stringify({ id, ok: true, result: cmd === 'engine.watchMarketTicker' ? 7 : null });
      },
    });
    const { unmount } = render(
      <BridgeProvider client={client}>
        <Price />
      </BridgeProvider>,
    );
    await act(async () => {});
    expect(screen.getByText('no price')).toBeTruthy();
    act(() =>
      client.receive(
        JSON.stringify({ event: 'state', state: { marketTicker: { lastPrice: '0.5', priceInt: '5', priceScale: 1, changePercent: '' } } }),
      ),
    );
    expect(screen.getByText('0.5')).toBeTruthy();
    unmount();
    await act(async () => {});
    expect(calls).toEqual(['engine.watchMarketTicker', 'engine.unwatchMarketTicker 7']);
  });
});
