// The engine state snapshot pushed over the bridge after every engine change:
// every public field the screens read. Amounts and DAA scores are decimal
// text of unsigned 64-bit integers.

import type { MarketTicker } from '../format/usd';
import type { ChatState } from './chat-state';

export type ConnectionState = 'disconnected' | 'connecting' | 'connected';

/** Decimal text of an amount in tavi (1 TVO = 100,000,000 tavi). */
export type TaviText = string;

export interface NodeSettings {
  url: string;
  networkId: string;
}

/** One wallet (one recovery phrase, one account) of the open wallet file. */
export interface WalletSummary {
  accountId: string;
  prvKeyDataId: string | null;
  alias: string;
  receiveAddress: string | null;
  hasSeed: boolean;
  /** The wallet's total from the last totals read; null until read. */
  balanceTavi: TaviText | null;
}

export type ConsolidatePhase = 'building' | 'submitting' | 'waiting' | 'done' | 'stopped' | 'failed';

/** The current or last consolidation run. */
export interface ConsolidateRun {
  running: boolean;
  round: number;
  roundsEstimate: number;
  startCount: number;
  remaining: number;
  txsSubmitted: number;
  txsFailed: number;
  txids: string[];
  feePaidTavi: TaviText;
  /** Start time, in ms since the epoch. */
  startedAt: number;
  lastError: string | null;
  stopRequested: boolean;
  phase: ConsolidatePhase;
}

export type { MarketTicker };

export interface EngineState {
  /** The chain SDK is loaded. */
  initialized: boolean;
  addressPrefix: string | null;
  conn: ConnectionState;
  synced: boolean;
  /** The SDK wallet is reading the account's coins. */
  scanning: boolean;
  nodeDaa: string | null;
  /** Null while not yet known. */
  hasUtxoIndex: boolean | null;
  networkId: string;
  nodeSettings: NodeSettings;
  accountId: string | null;
  /** True exactly when `accountId` is set. */
  isOpen: boolean;
  wallets: WalletSummary[];
  walletCount: number;
  activeWallet: WalletSummary | null;
  /** The account whose coins a wallet switch is reading. */
  switchingWallet: string | null;
  hiddenWalletIds: string[];
  receiveAddress: string | null;
  receiveAddresses: string[];
  canAddReceiveAddress: boolean;
  balance: { mature: TaviText; pending: TaviText };
  totalBalanceTavi: TaviText;
  /** A transaction or consolidation is being built and sent. */
  txInFlight: boolean;
  marketTicker: MarketTicker | null;
  consolidateRun: ConsolidateRun | null;
  isConsolidating: boolean;
  activateError: string | null;
  eventCount: number;
  lastEventTypes: string[];
  /** The chat session; null while the chat is closed. */
  chat: ChatState | null;
  /** The overview's lists as the engine keeps them while watched; the lists
   *  themselves are read with `engine.overviewLists` when `revision` moves. */
  overview: OverviewStatus;
}

export interface OverviewStatus {
  revision: number;
  /** A visible refresh is running (busy dot, dimmed rows). */
  loading: boolean;
  /** A refresh has finished since the wallet was adopted. */
  loadedOnce: boolean;
  /** Why the last refresh failed. */
  error: string | null;
}

/** Every member of the snapshot, for the contract check against the native
 *  side (the compiler keeps this list equal to `EngineState`). */
export const SNAPSHOT_MEMBERS = {
  initialized: true,
  addressPrefix: true,
  conn: true,
  synced: true,
  scanning: true,
  nodeDaa: true,
  hasUtxoIndex: true,
  networkId: true,
  nodeSettings: true,
  accountId: true,
  isOpen: true,
  wallets: true,
  walletCount: true,
  activeWallet: true,
  switchingWallet: true,
  hiddenWalletIds: true,
  receiveAddress: true,
  receiveAddresses: true,
  canAddReceiveAddress: true,
  balance: true,
  totalBalanceTavi: true,
  txInFlight: true,
  marketTicker: true,
  consolidateRun: true,
  isConsolidating: true,
  activateError: true,
  eventCount: true,
  lastEventTypes: true,
  chat: true,
  overview: true,
} as const satisfies Record<keyof EngineState, true>;

/** What the page shows before the first snapshot arrives: a locked engine
 *  that is not started. */
export const INITIAL_ENGINE_STATE: EngineState = {
  initialized: false,
  addressPrefix: null,
  conn: 'disconnected',
  synced: false,
  scanning: false,
  nodeDaa: null,
  hasUtxoIndex: null,
  networkId: '',
  nodeSettings: { url: '', networkId: '' },
  accountId: null,
  isOpen: false,
  wallets: [],
  walletCount: 0,
  activeWallet: null,
  switchingWallet: null,
  hiddenWalletIds: [],
  receiveAddress: null,
  receiveAddresses: [],
  canAddReceiveAddress: false,
  balance: { mature: '0', pending: '0' },
  totalBalanceTavi: '0',
  txInFlight: false,
  marketTicker: null,
  consolidateRun: null,
  isConsolidating: false,
  activateError: null,
  eventCount: 0,
  lastEventTypes: [],
  chat: null,
  overview: { revision: 0, loading: false, loadedOnce: false, error: null },
};
