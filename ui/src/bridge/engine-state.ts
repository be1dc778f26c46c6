// The engine state snapshot pushed over the bridge: the public fields the
// screens read. Amounts and DAA scores are decimal strings.

export type ConnectionState = 'disconnected' | 'connecting' | 'connected';

export interface WalletSummary {
  accountId: string;
  alias?: string;
  [field: string]: unknown;
}

export interface EngineState {
  initialized?: boolean;
  addressPrefix?: string | null;
  conn?: ConnectionState;
  synced?: boolean;
  networkId?: string;
  accountId?: string | null;
  isOpen?: boolean;
  receiveAddress?: string | null;
  balance?: { mature: string; pending: string };
  wallets?: WalletSummary[];
  [field: string]: unknown;
}
