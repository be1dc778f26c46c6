// The name the wallets screen's notice gives a wallet that was just added.
import type { EngineState } from '../../bridge';

/** The engine's active wallet's alias after the add, else the typed name. */
export function addedWalletAlias(state: Pick<EngineState, 'activeWallet'> | null, typedName: string): string {
  return state?.activeWallet?.alias || typedName;
}
