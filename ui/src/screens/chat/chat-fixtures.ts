// Snapshots of the chat session for the screen's tests: five tiers on a
// synced devnet wallet, and messages in each state.

import type { ChatConversation, ChatMessage, ChatState, ChatTier } from '../../bridge';

const TIER_MODELS: [string, string, string][] = [
  ['qwen3.5-9b-abliterated', 'Qwen3.5-9B', '50000000'],
  ['glm-4-9b-0414', 'GLM-4-9B', '100000000'],
  ['gemma-4-12b-abliterated', 'Gemma-4-12B', '150000000'],
  ['qwen3.8-27b', 'Qwen3.8-27B', '200000000'],
  ['kimi-linear-48b', 'Kimi-Linear-48B', '250000000'],
];

/** The five tiers with the given miner counts (null: not known yet). */
export function tiers(miners: (number | null)[] = [0, 1, 2, 3, 0]): ChatTier[] {
  return TIER_MODELS.map(([model, modelName, reward], tier) => ({
    tier,
    model,
    modelName,
    rewardTavi: reward,
    costTavi: String(BigInt(reward) + 30_000_000n),
    miners: miners[tier],
  }));
}

export const SENT_AT = 1_760_000_000_000;
export const TX_ID = 'ab12cd34ef567890aa11bb22cc33dd44ee55ff6600112233445566778899aabb';

export function message(over: Partial<ChatMessage> = {}): ChatMessage {
  return {
    id: TX_ID,
    question: 'What is a BlockDAG?',
    model: 'qwen3.8-27b',
    modelName: 'Qwen3.8-27B',
    maxTokens: 2048,
    costTavi: '230000000',
    sentAt: SENT_AT,
    status: 'answered',
    answer: 'A BlockDAG orders blocks in a graph. It keeps every parallel block.',
    answeredAt: SENT_AT + 42_400,
    responder: '02aa',
    error: null,
    contextUsed: 0,
    recipients: 3,
    factsBytes: null,
    sources: null,
    looksCut: false,
    ...over,
  };
}

export function conversation(id: string, title: string, messages: ChatMessage[], updatedAt = SENT_AT): ChatConversation {
  return { id, title, createdAt: SENT_AT, updatedAt, messages };
}

/** A chat snapshot. Conversations given with their messages are listed
 *  without them, as the session does, and the selected one becomes
 *  `selected` unless `over` names it. */
export function chatState(
  over: Omit<Partial<ChatState>, 'conversations'> & { conversations?: ChatConversation[] } = {},
): ChatState {
  const conversations = over.conversations ?? [];
  const selectedId = over.selectedId ?? null;
  return {
    keyError: null,
    address: 'tavrodev:qr0chataddress0000000000000000000000000000000000000000000000xyz',
    loaded: true,
    tier: 3,
    tierPicked: false,
    tiers: tiers(),
    activationDaa: '0',
    privateActive: true,
    sending: false,
    searching: false,
    errorLine: null,
    historyNotice: null,
    webMode: 'auto',
    relayHost: 'search.tavro.example',
    explorerBase: 'https://explorer.devnet.example',
    tick: null,
    ...over,
    selectedId,
    conversations: conversations.map(({ id, title, createdAt, updatedAt }) => ({ id, title, createdAt, updatedAt })),
    conversationCount: over.conversationCount ?? conversations.length,
    selected: over.selected !== undefined ? over.selected : (conversations.find((entry) => entry.id === selectedId) ?? null),
  };
}
