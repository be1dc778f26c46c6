// Which answer a screen reader hears about: one that arrived while the chat
// was open, not the history loaded with it.

import type { ChatConversation, ChatMessage } from '../../bridge';
import { firstSentence } from './chat-texts';

/** Ids of every answered message of `conversations`. */
export function answeredIds(conversations: readonly ChatConversation[]): Set<string> {
  const ids = new Set<string>();
  for (const conversation of conversations) {
    for (const message of conversation.messages) if (message.status === 'answered') ids.add(message.id);
  }
  return ids;
}

/** The last answered message whose id is not in `seen`, if any. */
export function newAnswer(seen: ReadonlySet<string>, conversations: readonly ChatConversation[]): ChatMessage | undefined {
  let found: ChatMessage | undefined;
  for (const conversation of conversations) {
    for (const message of conversation.messages) {
      if (message.status === 'answered' && !seen.has(message.id)) found = message;
    }
  }
  return found;
}

/** What the live region says of a new answer. */
export function announcementOf(message: ChatMessage): string {
  return `New answer from ${message.modelName}: ${firstSentence(message.answer ?? '')}`;
}
