// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { newAddressButton, otherAddressRows, otherAddressesToggle, shortAddress } from './receive-rules';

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
