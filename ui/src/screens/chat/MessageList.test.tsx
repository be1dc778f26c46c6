import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation } from '../../bridge';
import * as texts from './chat-texts';
import { MessageList } from './MessageList';
import { SENT_AT, conversation, message } from './chat-fixtures';

// Counts how often a message is drawn: each answered message draws its meta
// line once, each pending one its pending line.
vi.mock('./chat-texts', async (original) => {
  const actual = await original<typeof import('./chat-texts')>();
  return { ...actual, answerMeta: vi.fn(actual.answerMeta), pendingLine: vi.fn(actual.pendingLine) };
});

afterEach(cleanup);

function longConversation(): ChatConversation {
  const answered = Array.from({ length: 499 }, (_, i) =>
    message({ id: `m${i}`, answer: `Answer **${i}**.`, answeredAt: SENT_AT + 1000 }),
  );
  const pending = message({ id: 'last', status: 'pending', answer: null, answeredAt: null });
  return conversation('c1', 'Long', [...answered, pending]);
}

describe('a conversation of 500 messages', () => {
  it('redraws only the message whose status or clock changed', () => {
    const draw = (entry: ChatConversation, tick: number) => (
      <MessageList
        conversation={entry}
        tick={tick}
        explorerBase="https://x.example"
        continueCost="230000000"
        continueEnabled
        onContinue={onContinue}
      />
    );
    const onContinue = () => undefined;
    const view = render(draw(longConversation(), SENT_AT + 2000));
    const meta = vi.mocked(texts.answerMeta);
    const pending = vi.mocked(texts.pendingLine);
    expect(meta).toHaveBeenCalledTimes(499);
    expect(pending).toHaveBeenCalledTimes(1);

    // A new snapshot: every object is new, only the clock moved.
    view.rerender(draw(structuredClone(longConversation()), SENT_AT + 4000));
    expect(meta).toHaveBeenCalledTimes(499);
    expect(pending).toHaveBeenCalledTimes(2);

    // The last message is answered: it alone draws again.
    const answered = structuredClone(longConversation());
    answered.messages[499] = { ...answered.messages[499], status: 'answered', answer: 'Done.', answeredAt: SENT_AT + 5000 };
    view.rerender(draw(answered, SENT_AT + 6000));
    expect(meta).toHaveBeenCalledTimes(500);
    expect(view.container.querySelectorAll('.chat-message')).toHaveLength(500);
  });
});
