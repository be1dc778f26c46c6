// Which answer a screen reader hears about: one that arrived in the shown
// conversation while the chat was open, not the history loaded with it or
// with a conversation picked in the sidebar.

import type { ChatConversation, ChatMessage } from '../../bridge';
import { firstSentence } from './chat-texts';

/** What has been heard of one conversation: its id and its answered ids. */
export interface Heard {
  conversationId: string | null;
  answered: Set<string>;
}

/** Everything answered in `conversation` counts as heard. */
export function heardOf(conversation: ChatConversation | null): Heard {
  const answered = new Set<string>();
  for (const message of conversation?.messages ?? []) if (message.status === 'answered') answered.add(message.id);
  return { conversationId: conversation?.id ?? null, answered };
}

/** The last answer of `conversation` not yet heard, if any: none when the
 *  conversation is another than the one heard before. */
export function newAnswer(heard: Heard, conversation: ChatConversation | null): ChatMessage | undefined {
  if (!conversation || conversation.id !== heard.conversationId) return undefined;
  let found: ChatMessage | undefined;
  for (const message of conversation.messages) {
    if (message.status === 'answered' && !heard.answered.has(message.id)) found = message;
  }
  return found;
}

/** What the live region says of a new answer. */
export function announcementOf(message: ChatMessage): string {
  return `New answer from ${message.modelName}: ${firstSentence(message.answer ?? '')}`;
}
