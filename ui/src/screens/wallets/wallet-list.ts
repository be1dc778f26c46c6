// What the wallets screen shows of the engine's wallet list, as pure rules.

import type { EngineState, WalletSummary } from '../../bridge/engine-state';
import { formatTaviShort } from '../../format/amount';

/** One row of the list, in the engine's order (the order of the file). */
export interface WalletRow {
  wallet: WalletSummary;
  active: boolean;
  /** The balance shown, formatted with " TVO", or "—" when unknown. */
  balanceText: string;
  /** "remove" is offered: not the active wallet, and not the only one. */
  removable: boolean;
}

export const UNKNOWN_AMOUNT = '—';

export function tvoText(tavi: string | null | undefined): string {
  if (tavi === null || tavi === undefined || !/^\d+$/.test(tavi)) return UNKNOWN_AMOUNT;
  return `${formatTaviShort(BigInt(tavi))} TVO`;
}

/** The active wallet shows the engine's live mature balance (unknown while
 *  a switch is still reading its coins); the others their last totals read,
 *  unknown before the first. */
export function walletRows(
  state: Pick<EngineState, 'wallets' | 'accountId' | 'balance' | 'switchingWallet'>,
): WalletRow[] {
  const wallets = state.wallets;
  return wallets.map((wallet) => {
    const active = wallet.accountId === state.accountId;
    let balance = wallet.balanceTavi;
    if (active) balance = state.switchingWallet === wallet.accountId ? null : state.balance.mature;
    return { wallet, active, balanceText: tvoText(balance), removable: !active && wallets.length > 1 };
  });
}

export function walletsTitle(walletCount: number): string {
  return `My wallets (${walletCount})`;
}

export function hiddenHeading(count: number): string {
  return `Removed from this list (${count})`;
}
