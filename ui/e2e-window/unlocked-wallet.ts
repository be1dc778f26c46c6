// The common start of window journeys that are not about onboarding: a
// wallet made through the window's own bridge, then opened on the unlock
// screen, with its node connected and synced.

import type { TavroWindow } from './window';

export const WINDOW_PASSWORD = 'correct horse battery';

/** Creates a wallet (named `alias`, else the engine's default name), unlocks
 *  it on its screen and answers its receive address once the node is synced. */
export async function openUnlockedWallet(wallet: TavroWindow, alias: string | null = null): Promise<string> {
  await createWallet(wallet, alias);
  await wallet.session.execute('location.reload()');
  return unlockOnScreen(wallet);
}

/** Creates a wallet (named `alias`, else the engine's default name) through
 *  the window's bridge, which opens it. */
export async function createWallet(wallet: TavroWindow, alias: string | null = null): Promise<void> {
  await wallet.button('Create a new wallet');
  const phrase = await wallet.engine<string>('engine.create');
  await wallet.engine('engine.finishCreate', { password: WINDOW_PASSWORD, phrase, alias });
}

/** Unlocks the wallet on the unlock screen and answers its receive address
 *  once the node is synced. */
export async function unlockOnScreen(wallet: TavroWindow): Promise<string> {
  await wallet.fill('Password', WINDOW_PASSWORD);
  await wallet.click('Unlock');
  return wallet.waitFor(async () => {
    const state = await wallet.engine<{ receiveAddress: string | null; conn: string; synced: boolean }>('engine.getState');
    return state.conn === 'connected' && state.synced ? state.receiveAddress : null;
  }, 'a synced node and the receive address', 30_000);
}
