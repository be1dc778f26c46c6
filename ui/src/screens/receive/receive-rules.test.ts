// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  newAddressButton,
  otherAddressRows,
  otherAddressesToggle,
  paymentRequestOf,
  shortAddress,
  type RequestOutcome,
} from './receive-rules';

describe('receive screen labels', () => {
  it('shortens an address to its first 10 and last 6 characters', () => {
    expect(shortAddress('tavrodev:qzk7f2n0u8e6v4yq3h0lw9xj5c7vsyd')).toBe('tavrodev:q…c7vsyd');
  });

  it.each([
    [false, true, { label: 'New address', disabled: false, tooltip: 'Create another receive address (max 3)' }],
    [true, true, { label: 'Deriving…', disabled: true, tooltip: 'Create another receive address (max 3)' }],
    [false, false, { label: 'Max reached', disabled: true, tooltip: 'Maximum of 3 addresses reached' }],
  ])('"New address" while deriving %s, may add %s', (deriving, canAdd, button) => {
    expect(newAddressButton(deriving, canAdd)).toEqual(button);
  });

  it.each([
    [false, 'Savings', '+ Other addresses in “Savings”'],
    [true, 'Savings', '− Other addresses in “Savings”'],
    [false, '', '+ Other addresses in this wallet'],
    [true, null, '− Other addresses in this wallet'],
  ])('toggle open %s with alias %j', (open, alias, line) => {
    expect(otherAddressesToggle(open, alias)).toBe(line);
  });

  it('leaves the active receive address out of the other addresses', () => {
    const entries = [{ address: 'a' }, { address: 'b' }, { address: 'c' }];
    expect(otherAddressRows(entries, 'b')).toEqual([{ address: 'a' }, { address: 'c' }]);
    expect(otherAddressRows(entries, null)).toEqual(entries);
  });
});

describe('a payment request from the form', () => {
  const address = 'tavrodev:qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c';

  it.each<[string, string, string, RequestOutcome]>([
    ['blank amount', ' ', '', { ok: false, amountError: null, messageError: null }],
    [
      'amount with grouping and a trimmed message',
      '1,234.5',
      '  Invoice 42 ',
      { ok: true, uri: `${address}?amount=1234.5&message=Invoice%2042`, amountLine: '1,234.5 TVO' },
    ],
    ['no message', '0.00000001', '', { ok: true, uri: `${address}?amount=0.00000001`, amountLine: '0.00000001 TVO' }],
    ['amount of 0', '0.0', '', { ok: false, amountError: 'Amount must be greater than 0.', messageError: null }],
    ['nine decimals', '0.000000001', '', { ok: false, amountError: 'Invalid amount.', messageError: null }],
    ['decimal comma', '1,5', '', { ok: false, amountError: 'Use a dot for decimals (e.g. 12.5), not a comma.', messageError: null }],
    [
      'message too long',
      '1',
      'x'.repeat(101),
      { ok: false, amountError: null, messageError: 'A message has at most 100 characters.' },
    ],
    [
      'a tab in the message',
      '1',
      'a\tb',
      { ok: false, amountError: null, messageError: 'A message cannot hold tabs or other control characters.' },
    ],
  ])('%s', (_name, amountText, message, outcome) => {
    expect(paymentRequestOf(address, amountText, message)).toEqual(outcome);
  });
});
