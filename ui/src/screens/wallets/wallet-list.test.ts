import { describe, expect, it } from 'vitest';
import type { WalletSummary } from '../../bridge/engine-state';
import { hiddenHeading, tvoText, walletRows, walletsTitle } from './wallet-list';

const wallet = (accountId: string, balanceTavi: string | null): WalletSummary => ({
  accountId,
  prvKeyDataId: `k-${accountId}`,
  alias: `Wallet ${accountId}`,
  receiveAddress: `tavrodev:${accountId}`,
  hasSeed: true,
  balanceTavi,
});

const three = [wallet('a', '100000000'), wallet('b', '250000000000'), wallet('c', null)];

describe('walletRows', () => {
  it('keeps the engine order and shows each balance by its rule', () => {
    const rows = walletRows({
      wallets: three,
      accountId: 'b',
      balance: { mature: '12345678', pending: '0' },
      switchingWallet: null,
    });
    expect(rows.map((r) => [r.wallet.accountId, r.active, r.balanceText, r.removable])).toEqual([
      ['a', false, '1 TVO', true],
      // The active wallet shows the live mature balance, not its last totals figure.
      ['b', true, '0.1234 TVO', false],
      // Never read: unknown.
      ['c', false, '—', true],
    ]);
  });

  it('shows the active wallet as unknown while a switch reads its coins', () => {
    const rows = walletRows({
      wallets: three,
      accountId: 'c',
      balance: { mature: '0', pending: '0' },
      switchingWallet: 'c',
    });
    expect(rows[2].balanceText).toBe('—');
    expect(rows[0].balanceText).toBe('1 TVO');
  });

  it('offers no removal with a single wallet', () => {
    const rows = walletRows({ wallets: [wallet('a', '0')], accountId: 'x', balance: { mature: '0', pending: '0' }, switchingWallet: null });
    expect(rows[0].removable).toBe(false);
    expect(rows[0].active).toBe(false);
  });

  it('is empty without wallets', () => {
    expect(walletRows({ wallets: [], accountId: null, balance: { mature: '0', pending: '0' }, switchingWallet: null })).toEqual([]);
  });
});

describe('wallet list texts', () => {
  it.each([
    ['0', '0 TVO'],
    ['123456789012345', '1,234,567.8901 TVO'],
    ['18446744073709551615', '184,467,440,737.0955 TVO'],
    [null, '—'],
    ['', '—'],
    ['-5', '—'],
  ])('tvoText(%j) = %s', (tavi, text) => {
    expect(tvoText(tavi)).toBe(text);
  });

  it.each([
    [1, 'My wallets (1)', 'Removed from this list (1)'],
    [3, 'My wallets (3)', 'Removed from this list (3)'],
  ])('%d', (count, title, heading) => {
    expect(walletsTitle(count)).toBe(title);
    expect(hiddenHeading(count)).toBe(heading);
  });
});
