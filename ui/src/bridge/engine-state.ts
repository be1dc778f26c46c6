// The engine state snapshot pushed over the bridge after every engine change
// (its types are generated from wire-schema.json), and the state the page
// shows before the first push.

import type { EngineState } from './wire.generated';

export type {
  ConnectionState,
  ConsolidatePhase,
  ConsolidateRun,
  EngineState,
  MarketTicker,
  NodeSettings,
  TaviText,
  WalletSummary,
} from './wire.generated';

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
