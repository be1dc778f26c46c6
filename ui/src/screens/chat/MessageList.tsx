// The messages of a conversation, as a labelled log. Each message redraws
// only when its id, its status or what it shows of the clock changes, so a
// snapshot of a long conversation redraws little. The view scrolls smoothly
// to the end when a message is added or the last one changes state.

import { useEffect, useRef } from 'react';
import type { ChatConversation } from '../../bridge';
import { MessageItem } from './MessageItem';

export interface MessageListProps {
  conversation: ChatConversation;
  tick: number | null;
  explorerBase: string;
  /** Tavi of one message on the selected tier, for the Continue button. */
  continueCost: string;
  continueEnabled: boolean;
  onContinue: () => void;
}

export function MessageList({ conversation, tick, explorerBase, continueCost, continueEnabled, onContinue }: MessageListProps) {
  const list = useRef<HTMLDivElement>(null);
  const messages = conversation.messages;
  const last = messages[messages.length - 1];
  const scrollKey = `${conversation.id}:${messages.length}:${last?.status ?? ''}`;

  useEffect(() => {
    const element = list.current;
    if (element && typeof element.scrollTo === 'function') {
      element.scrollTo({ top: element.scrollHeight, behavior: 'smooth' });
    }
  }, [scrollKey]);

  return (
    // The log is not read out as it grows: a new answer is announced by its
    // first sentence instead (AnswerAnnouncer).
    <div ref={list} className="chat-messages" role="log" aria-label="Messages" aria-live="off" tabIndex={0}>
      {messages.map((message, index) => {
        const isLast = index === messages.length - 1;
        const continuable = isLast && message.status === 'answered' && message.looksCut;
        return (
          <MessageItem
            key={message.id}
            message={message}
            tick={message.status === 'pending' ? tick : null}
            explorerBase={explorerBase}
            continueCost={continuable ? continueCost : null}
            continueEnabled={continuable && continueEnabled}
            onContinue={onContinue}
          />
        );
      })}
    </div>
  );
}
