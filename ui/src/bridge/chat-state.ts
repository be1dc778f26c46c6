// The chat as the engine's chat session shows it: the `chat` member of the
// state snapshot (null while the chat is closed). Times are ms since the
// epoch; amounts are decimal text of tavi. No key or seed ever crosses.

export type ChatMessageStatus = 'pending' | 'answered' | 'failed';

export type WebMode = 'auto' | 'on' | 'off';

/** A web result that went into a message's prompt. */
export interface ChatSource {
  title: string;
  url: string;
}

/** One paid, sealed request and its outcome. */
export interface ChatMessage {
  /** The request's transaction id. */
  id: string;
  question: string;
  model: string;
  modelName: string;
  maxTokens: number;
  costTavi: string;
  sentAt: number;
  status: ChatMessageStatus;
  /** The opened answer, ticker-corrected; null until answered. */
  answer: string | null;
  answeredAt: number | null;
  responder: string | null;
  error: string | null;
  /** Earlier exchanges that went into the prompt. */
  contextUsed: number;
  /** Miners the request was sealed to. */
  recipients: number;
  factsBytes: number | null;
  sources: ChatSource[] | null;
  /** The answer looks cut at its token cap (it may be continued). */
  looksCut: boolean;
}

/** A conversation as the sidebar lists it. */
export interface ChatConversationSummary {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
}

/** The selected conversation, with its messages. */
export interface ChatConversation extends ChatConversationSummary {
  messages: ChatMessage[];
}

/** One model tier of the picker. */
export interface ChatTier {
  tier: number;
  model: string;
  modelName: string;
  rewardTavi: string;
  costTavi: string;
  /** Distinct miners of the tier; null while no miner list has arrived. */
  miners: number | null;
}

export interface ChatState {
  keyError: string | null;
  /** The chat address (never a key). */
  address: string | null;
  loaded: boolean;
  /** The most recently updated conversations (100 at first, 100 more for
   *  each chat.showMoreConversations), without their messages: a push stays
   *  small however many conversations are kept. */
  conversations: ChatConversationSummary[];
  /** Every conversation kept, listed or not. */
  conversationCount: number;
  selectedId: string | null;
  /** The selected conversation with its messages; null when none is. */
  selected: ChatConversation | null;
  tier: number;
  tierPicked: boolean;
  tiers: ChatTier[];
  /** Decimal DAA score from which private inference applies. */
  activationDaa: string;
  privateActive: boolean;
  sending: boolean;
  searching: boolean;
  errorLine: string | null;
  /** Set when the earlier history could not be read and was kept aside. */
  historyNotice: string | null;
  webMode: WebMode;
  relayHost: string;
  /** Request pages are explorerBase + "/tx/" + id. */
  explorerBase: string;
  /** Time of the last answer poll. */
  tick: number | null;
}

/** What `chat.send` and `chat.continue` answer once the engine took the
 *  request. */
export interface ChatSent {
  txId: string;
  conversationId: string;
}
