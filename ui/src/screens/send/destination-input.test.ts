// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { activeNetworkPrefix } from '../../format/payment-uri';
import { readDestinationInput, type DestinationInput } from './destination-input';

const PAYLOAD = 'qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c';
const ADDRESS = `tavrodev:${PAYLOAD}`;

describe('the destination field', () => {
  it.each<[string, string, DestinationInput]>([
    ['an address with a copied line break', ` ${ADDRESS}\n`, { kind: 'address', destination: ADDRESS }],
    ['a whole payload gets the prefix', PAYLOAD, { kind: 'address', destination: ADDRESS }],
    // Typed key by key, a payload stays as typed until it is whole.
    ['a payload still being typed', PAYLOAD.slice(0, 20), { kind: 'address', destination: PAYLOAD.slice(0, 20) }],
    ['another network stays for the engine to refuse', `tavro:${PAYLOAD}`, { kind: 'address', destination: `tavro:${PAYLOAD}` }],
    [
      'a request fills amount and note',
      `${ADDRESS}?amount=12.5&message=Invoice%2042`,
      { kind: 'request', destination: ADDRESS, amountText: '12.5', note: 'Invoice 42' },
    ],
    ['a request without an amount', `${PAYLOAD}?message=Hi`, { kind: 'request', destination: ADDRESS, amountText: null, note: 'Hi' }],
    [
      'a refused request keeps the text and says why',
      ` tavrotest:${PAYLOAD}?amount=1 `,
      {
        kind: 'refused',
        destination: `tavrotest:${PAYLOAD}?amount=1`,
        error: 'This request is for another network (tavrotest:); this wallet is on tavrodev:.',
      },
    ],
  ])('%s', (_name, typed, expected) => {
    expect(readDestinationInput(typed, 'tavrodev')).toEqual(expected);
  });

  it.each<[string | null, string, string]>([
    [ADDRESS, 'mainnet', 'tavrodev'],
    [null, 'testnet-10', 'tavrotest'],
    [null, 'devnet', 'tavrodev'],
    [null, '', 'tavro'],
  ])('the active prefix of %s on "%s" is %s', (receive, network, prefix) => {
    expect(activeNetworkPrefix(receive, network)).toBe(prefix);
  });
});
