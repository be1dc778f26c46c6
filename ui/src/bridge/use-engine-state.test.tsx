import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeClient, BridgeProvider, watchEngine } from '.';

afterEach(cleanup);

function Badge() {
  const engine = watchEngine();
  return <p>{engine.conn ?? 'no state yet'}</p>;
}

describe('watchEngine', () => {
  it('redraws the bound screen on every pushed snapshot', () => {
    const client = new BridgeClient({ send: () => Promise.resolve(undefined) });
    render(
      <BridgeProvider client={client}>
        <Badge />
      </BridgeProvider>,
    );
    expect(screen.getByText('no state yet')).toBeTruthy();
    act(() => client.receive('{"event":"state","state":{"conn":"connecting"}}'));
    expect(screen.getByText('connecting')).toBeTruthy();
    act(() => client.receive('{"event":"state","state":{"conn":"connected","synced":true}}'));
    expect(screen.getByText('connected')).toBeTruthy();
  });
});
