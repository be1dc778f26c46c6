// Every command the bridge carries, with its arguments and its result, as
// docs/bridge.md describes them. `BridgeClient.call` is typed by this map, so a
// screen cannot send a misspelt command or a wrong argument.

import type { ConsolidateRun, EngineState, NodeSettings, TaviText } from './engine-state';
import type { ConnectionState } from './engine-state';
import type { ChatSent, WebMode } from './chat-state';

type None = Record<string, never>;

export interface EngineStatus {
  initialized: boolean;
  addressPrefix: string | null;
  conn: ConnectionState;
  synced: boolean;
}

export interface SendRequest {
  destination: string;
  /** Tavi, decimal text. */
  amount: TaviText;
  /** Tavi added to the network minimum; "0" when left out. */
  priorityFee?: TaviText;
}

export interface PaymentRequest extends SendRequest {
  /** Tavi: the network fee the user confirmed. The payment is refused (kind
   *  "fee_above_cap") when it would now cost more; no cap when left out. */
  feeCap?: TaviText;
}

export interface ConsolidateCost {
  utxoCount: number;
  txCount: number;
  rounds: number;
  runs: number;
  txsPerRun: number;
  feeTavi: TaviText;
}

export type ConnectionTest =
  | { ok: true; synced: boolean; daaScore: string; version: string; networkId: string; utxoIndex: boolean }
  | { ok: false; error: string };

export interface Diagnosis {
  connected: boolean;
  synced: boolean;
  hasUtxoIndex: boolean | null;
  nodeDaa: string | null;
  gotBalanceEvent: boolean;
  eventCount: number;
  lastEventTypes: string[];
  activateError: string | null;
  /** Why the node was refused (it serves another network). */
  nodeRefusal: string | null;
  accountId: string | null;
  addressCount: number;
  firstAddress: string | null;
  nodeUtxoCount: string;
  accountUtxoCount: number | string;
  perAddress: { address: string; balanceTavi: TaviText }[];
  totalTavi: TaviText;
  entriesDump: {
    address: string;
    outTxId: string;
    outIndex: number;
    amount: TaviText;
    spkVersion: number;
    spkScript: string;
    spkScriptType: string;
    blockDaaScore: string;
    isCoinbase: boolean;
  }[];
  entriesDumpError: string | null;
  rpcError: string | null;
}

export type LabelType = 'tx' | 'addr';

/** A label as the engine keeps it: `edited` in ms since the epoch. */
export interface StoredLabel {
  type: LabelType;
  /** Transaction id (lower case) or address. */
  ref: string;
  label: string;
  edited: number;
}

export interface LabelWrite {
  type: LabelType;
  ref: string;
  /** "" removes the label. */
  label: string;
  /** ms since the epoch; the engine's now when left out. */
  edited?: number;
}

export interface LabelWriteCounts {
  stored: number;
  removed: number;
  notThisWallet: number;
  invalid: number;
  notice: string | null;
}

/** A name the user gave an address they pay. */
export interface Contact {
  address: string;
  name: string;
}

export interface AccountEntry {
  address: string;
  balanceTavi: TaviText;
  kind: 'receive' | 'change';
  isActive: boolean;
}

export interface InferenceRequest {
  model: string;
  prompt: string;
  maxTokens: number;
  priorityFeeTavi?: TaviText;
  isPrivate?: boolean;
}

export interface InferenceSubmission {
  txId: string;
  rewardTavi: TaviText;
  feeTavi: TaviText;
  requestHashHex: string;
  cursorHash: string;
}

export interface InferencePoll {
  result: { cidV0: string; url: string } | null;
  cursorHash: string;
}

export interface HolderReward {
  address: string;
  virtualDaaScore: string;
  effBalance: TaviText;
  productionRaw: TaviText;
  production: TaviText;
  bracketBps: number;
  nextBracketBps: number | null;
  nextBracketBalance: TaviText | null;
  fullBracketBalance: TaviText;
  windowDaa: string;
  active: boolean;
  paid: TaviText;
  burned: TaviText;
  escrow: TaviText;
  inference: TaviText;
  incomeWindowDaa: string;
  tierBase: string[];
}

export interface ServiceStanding {
  consecutiveMisses: number;
  lastStrikeDaaScore: string | null;
  suspendedUntilDaaScore: string | null;
  pendingBurnCount: number;
  pendingBurnTavi: TaviText;
  lifetimeStrikes: number;
}

export interface AiAvailability {
  virtualDaaScore: string;
  modelIdHex: string;
  active: boolean;
  available: boolean;
  shards: { tier: number; vramGb: number; producers: number }[];
}

/** One outgoing transaction of the activity, newest first. */
export interface ActivityEntry {
  id: string;
  type: string;
  direction: string;
  amountTavi: TaviText;
  /** ms since the epoch. */
  timestamp: number;
  fromAddress: string | null;
  /** Sent, but the node has not yet said whether it has it. */
  unconfirmed?: boolean;
  /** Accepted once, then lost to another spend of the same coins after the
   *  chain changed: nothing of it was paid. */
  notConfirmed?: boolean;
}

/** One incoming transfer, from the network's explorer. */
export interface ReceivedEntry {
  txid: string;
  amountTavi: TaviText;
  daaScore: string;
  isCoinbase: boolean | null;
}

/** The block a transaction is in; all null when it is in none the explorer
 *  and the node both know (not yet mined, unknown, or a read failed). */
export interface TransactionTime {
  txid: string;
  blockHash: string | null;
  /** The block's time, ms since the epoch. */
  timeMs: number | null;
  daaScore: string | null;
}

type Command<Args, Result> = { args: Args; result: Result };

/** Command name → its arguments and its result. */
export interface BridgeCommands {
  'engine.init': Command<None, null>;
  'engine.getStatus': Command<None, EngineStatus>;
  'engine.getState': Command<None, EngineState>;
  'engine.lock': Command<None, null>;
  'engine.exists': Command<None, boolean>;
  'engine.loadNodeSettings': Command<None, NodeSettings>;
  'engine.saveNodeSettings': Command<{ settings: NodeSettings }, null>;
  'engine.setNode': Command<{ settings: NodeSettings }, null>;
  'engine.loadAutoLockMinutes': Command<None, number>;
  'engine.saveAutoLockMinutes': Command<{ minutes: number }, null>;
  /** Stores both settings; a changed node is applied, which locks an open wallet. */
  'engine.saveSettings': Command<
    { settings: NodeSettings; autoLockMinutes: number },
    { autoLockMinutes: number; nodeChanged: boolean }
  >;

  'engine.estimate': Command<SendRequest, { feeTavi: TaviText; totalTavi: TaviText }>;
  'engine.send': Command<PaymentRequest, string[]>;
  'engine.estimateConsolidateCost': Command<None, ConsolidateCost>;
  'engine.consolidate': Command<{ feeLimit?: TaviText }, string[]>;
  'engine.stopConsolidate': Command<None, null>;
  'engine.clearConsolidateRun': Command<None, null>;

  'engine.testConnection': Command<NodeSettings, ConnectionTest>;
  'engine.diagnose': Command<None, Diagnosis>;

  'engine.validateAddress': Command<{ text: string }, boolean>;
  'engine.newReceiveAddress': Command<None, string>;
  'engine.selectReceiveAddress': Command<{ address: string }, null>;
  'engine.useAccount': Command<{ address: string }, null>;
  'engine.listAccounts': Command<{ count?: number }, AccountEntry[]>;
  'engine.getReceiveAddresses': Command<None, string[]>;
  'engine.canAddReceiveAddress': Command<None, boolean>;

  'engine.create': Command<None, string>;
  'engine.finishCreate': Command<{ password: string; phrase: string; alias: string | null }, null>;
  'engine.importMnemonic': Command<{ password: string; text: string; alias: string | null }, null>;
  'engine.addWallet': Command<{ password: string; phrase: string; alias: string | null }, string>;
  'engine.open': Command<{ password: string }, null>;
  'engine.selectWallet': Command<{ accountId: string }, null>;
  'engine.renameWallet': Command<{ accountId: string; alias: string | null }, null>;
  'engine.hideWallet': Command<{ accountId: string }, null>;
  'engine.restoreWallet': Command<{ accountId: string }, null>;
  'engine.hiddenWalletIds': Command<None, string[]>;
  'engine.hiddenWalletLabel': Command<{ accountId: string }, string>;
  'engine.hasSeedBackup': Command<{ accountId?: string }, boolean>;
  'engine.revealMnemonic': Command<{ password: string; accountId?: string }, string>;
  'engine.changePassword': Command<{ oldPassword: string; newPassword: string }, null>;
  'engine.exportWallet': Command<{ password: string }, string>;
  'engine.restoreFromFile': Command<{ password: string; text: string }, null>;
  'engine.phraseLines': Command<{ words: string[] }, string[]>;
  'engine.recoveryPhraseFileText': Command<{ words: string[] }, string>;
  'engine.parseRecoveryPhraseFile': Command<{ text: string }, string[]>;

  'engine.submitInference': Command<{ request: InferenceRequest }, InferenceSubmission>;
  'engine.pollInferenceResult': Command<
    { requestHashHex: string; cursorHash: string; options?: { maxPages?: number } },
    InferencePoll
  >;
  'engine.ipfsGateway': Command<None, string>;
  'engine.webServiceOrigin': Command<None, string>;
  'engine.chatKey': Command<None, { owner: string; address: string }>;
  'engine.signEscrowDelegation': Command<{ escrowKey: string }, { cert: string; address: string }>;
  'engine.holderReward': Command<None, HolderReward | null>;
  'engine.serviceStandingFor': Command<{ address: string }, ServiceStanding | null>;
  'engine.fetchCapabilities': Command<None, Record<string, number> | null>;
  'engine.fetchAiAvailability': Command<None, AiAvailability | null>;
  'engine.watchMarketTicker': Command<None, number>;
  'engine.unwatchMarketTicker': Command<{ id: number }, null>;

  'engine.utxoStats': Command<None, { count: number; totalTavi: TaviText }>;
  'engine.refreshWalletTotals': Command<None, null>;
  'engine.refreshBalanceFromUtxos': Command<None, null>;
  'engine.history': Command<{ limit?: number }, ActivityEntry[]>;
  'engine.receivedEntries': Command<{ limit?: number }, ReceivedEntry[]>;
  /** The overview is on screen: the engine refreshes its lists until unwatched. */
  'engine.watchOverview': Command<None, null>;
  'engine.unwatchOverview': Command<None, null>;
  'engine.refreshOverview': Command<None, null>;
  'engine.overviewLists': Command<None, { revision: number; sent: ActivityEntry[]; received: ReceivedEntry[] }>;
  'engine.transactionTimes': Command<{ txids: string[] }, TransactionTime[]>;
  'engine.clearLocalActivity': Command<None, null>;
  'engine.labels': Command<None, { labels: StoredLabel[]; notice: string | null }>;
  'engine.putLabels': Command<{ labels: LabelWrite[] }, LabelWriteCounts>;
  'engine.contacts': Command<None, { contacts: Contact[]; notice: string | null }>;
  'engine.putContact': Command<{ address: string; name: string }, Contact & { notice: string | null }>;

  'chat.open': Command<None, null>;
  'chat.close': Command<None, null>;
  'chat.select': Command<{ conversationId: string }, null>;
  'chat.newChat': Command<None, null>;
  'chat.delete': Command<{ conversationId: string }, null>;
  'chat.setTier': Command<{ tier: number }, null>;
  'chat.setWebMode': Command<{ mode: WebMode }, null>;
  'chat.showMoreConversations': Command<None, null>;
  'chat.send': Command<{ text: string }, ChatSent>;
  'chat.continue': Command<None, ChatSent>;

  save_escrow_cert: Command<{ cert: string }, boolean>;
  copy_secret: Command<{ text: string }, boolean>;
  download_secret_file: Command<{ fileName: string; text: string }, string>;
  take_payment_link: Command<None, string | null>;
}

export type CommandName = keyof BridgeCommands;
export type ArgsOf<C extends CommandName> = BridgeCommands[C]['args'];
export type ResultOf<C extends CommandName> = BridgeCommands[C]['result'];

/** Commands whose arguments may be left out entirely. */
export type NoArgCommand = {
  [C in CommandName]: Record<string, never> extends ArgsOf<C> ? C : never;
}[CommandName];

/** The host's own commands (everything not on the engine channel). */
export type HostCommand = Exclude<CommandName, `engine.${string}` | `chat.${string}`>;

/** Every command name, for the contract check (the compiler keeps this list
 *  equal to `BridgeCommands`). */
export const COMMAND_NAMES = {
  'engine.init': true,
  'engine.getStatus': true,
  'engine.getState': true,
  'engine.lock': true,
  'engine.exists': true,
  'engine.loadNodeSettings': true,
  'engine.saveNodeSettings': true,
  'engine.setNode': true,
  'engine.loadAutoLockMinutes': true,
  'engine.saveAutoLockMinutes': true,
  'engine.saveSettings': true,
  'engine.estimate': true,
  'engine.send': true,
  'engine.estimateConsolidateCost': true,
  'engine.consolidate': true,
  'engine.stopConsolidate': true,
  'engine.clearConsolidateRun': true,
  'engine.testConnection': true,
  'engine.diagnose': true,
  'engine.validateAddress': true,
  'engine.newReceiveAddress': true,
  'engine.selectReceiveAddress': true,
  'engine.useAccount': true,
  'engine.listAccounts': true,
  'engine.getReceiveAddresses': true,
  'engine.canAddReceiveAddress': true,
  'engine.create': true,
  'engine.finishCreate': true,
  'engine.importMnemonic': true,
  'engine.addWallet': true,
  'engine.open': true,
  'engine.selectWallet': true,
  'engine.renameWallet': true,
  'engine.hideWallet': true,
  'engine.restoreWallet': true,
  'engine.hiddenWalletIds': true,
  'engine.hiddenWalletLabel': true,
  'engine.hasSeedBackup': true,
  'engine.revealMnemonic': true,
  'engine.changePassword': true,
  'engine.exportWallet': true,
  'engine.restoreFromFile': true,
  'engine.phraseLines': true,
  'engine.recoveryPhraseFileText': true,
  'engine.parseRecoveryPhraseFile': true,
  'engine.submitInference': true,
  'engine.pollInferenceResult': true,
  'engine.ipfsGateway': true,
  'engine.webServiceOrigin': true,
  'engine.chatKey': true,
  'engine.signEscrowDelegation': true,
  'engine.holderReward': true,
  'engine.serviceStandingFor': true,
  'engine.fetchCapabilities': true,
  'engine.fetchAiAvailability': true,
  'engine.watchMarketTicker': true,
  'engine.unwatchMarketTicker': true,
  'engine.utxoStats': true,
  'engine.refreshWalletTotals': true,
  'engine.refreshBalanceFromUtxos': true,
  'engine.history': true,
  'engine.receivedEntries': true,
  'engine.watchOverview': true,
  'engine.unwatchOverview': true,
  'engine.refreshOverview': true,
  'engine.overviewLists': true,
  'engine.transactionTimes': true,
  'engine.clearLocalActivity': true,
  'engine.labels': true,
  'engine.putLabels': true,
  'engine.contacts': true,
  'engine.putContact': true,
  'chat.open': true,
  'chat.close': true,
  'chat.select': true,
  'chat.newChat': true,
  'chat.delete': true,
  'chat.setTier': true,
  'chat.setWebMode': true,
  'chat.showMoreConversations': true,
  'chat.send': true,
  'chat.continue': true,
  save_escrow_cert: true,
  copy_secret: true,
  download_secret_file: true,
  take_payment_link: true,
} as const satisfies Record<CommandName, true>;

export type { ConsolidateRun };
