// A polite live region that reads the first sentence of each answer that
// arrives while the chat is open (answers loaded with the history are not
// read).

import { useEffect, useRef, useState } from 'react';
import type { ChatConversation } from '../../bridge';
import { announcementOf, answeredIds, newAnswer } from './answer-announcement';

export function AnswerAnnouncer({ conversations, loaded }: { conversations: ChatConversation[]; loaded: boolean }) {
  const seen = useRef<Set<string> | null>(null);
  const [text, setText] = useState('');

  useEffect(() => {
    if (!loaded) return;
    if (seen.current === null) {
      seen.current = answeredIds(conversations);
      return;
    }
    const arrived = newAnswer(seen.current, conversations);
    seen.current = answeredIds(conversations);
    if (arrived) setText(announcementOf(arrived));
  }, [conversations, loaded]);

  return (
    <div className="visually-hidden" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}
