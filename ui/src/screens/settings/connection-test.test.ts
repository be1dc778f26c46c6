import { describe, expect, it } from 'vitest';
import type { ConnectionTest } from '../../bridge/commands';
import { connectionTestLine, testFailureLine } from './connection-test';

const answer = (over: Partial<Extract<ConnectionTest, { ok: true }>> = {}): ConnectionTest => ({
  ok: true,
  synced: true,
  daaScore: '123456',
  version: '1.2.0',
  networkId: 'devnet',
  utxoIndex: true,
  ...over,
});

describe('connectionTestLine', () => {
  it.each([
    [answer(), 'Connected · synced · utxoindex on · v1.2.0 · DAA 123456'],
    [answer({ synced: false }), 'Connected · NOT synced · utxoindex on · v1.2.0 · DAA 123456'],
    [answer({ utxoIndex: false }), 'Connected · synced · utxoindex OFF ⚠ · v1.2.0 · DAA 123456'],
    [answer({ version: '', daaScore: '' }), 'Connected · synced · utxoindex on · v? · DAA ?'],
    [answer({ daaScore: '0' }), 'Connected · synced · utxoindex on · v1.2.0 · DAA 0'],
    [
      answer({ networkId: 'mainnet' }),
      'Connected · synced · utxoindex on · v1.2.0 · DAA 123456 ⚠ node network is mainnet',
    ],
    [answer({ networkId: '' }), 'Connected · synced · utxoindex on · v1.2.0 · DAA 123456'],
  ])('ok answer → %s', (result, text) => {
    expect(connectionTestLine(result, 'devnet')).toEqual({ ok: true, text });
  });

  it.each([
    [{ ok: false, error: 'timeout after 8000ms (connect)' }, 'timeout after 8000ms (connect)'],
    [{ ok: false, error: '' }, 'Could not reach the node.'],
  ] as const)('not ok %o → %s', (result, text) => {
    expect(connectionTestLine(result, 'devnet')).toEqual({ ok: false, text });
  });

  it('a failing call shows its message, else "Test failed."', () => {
    expect(testFailureLine(new Error('Lost the connection to the wallet engine.'))).toEqual({
      ok: false,
      text: 'Lost the connection to the wallet engine.',
    });
    expect(testFailureLine(new Error(''))).toEqual({ ok: false, text: 'Test failed.' });
    expect(testFailureLine(undefined)).toEqual({ ok: false, text: 'Test failed.' });
  });
});
