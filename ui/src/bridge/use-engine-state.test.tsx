import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeClient, BridgeProvider, useEngineState } from '.';

afterEach(cleanup);

function Badge() {
  const engine = useEngineState();
  return <p>{`${engine.conn} ${engine.synced}`}</p>;
}

describe('useEngineState', () => {
  it('reads a stopped engine before the first push, then redraws on every pushed snapshot', () => {
    const client = new BridgeClient({ send: () => Promise.resolve(undefined) });
    render(
      <BridgeProvider client={client}>
        <Badge />
      </BridgeProvider>,
    );
    expect(screen.getByText('disconnected false')).toBeTruthy();
    act(() => client.receive('{"event":"state","state":{"conn":"connecting"}}'));
    expect(screen.getByText('connecting false')).toBeTruthy();
    act(() => client.receive('{"event":"state","state":{"conn":"connected","synced":true}}'));
    expect(screen.getByText('connected true')).toBeTruthy();
  });
});
