// A polite live region that reads the first sentence of each answer that
// arrives while the chat is open (answers loaded with the history, or shown
// when a conversation is picked, are not read).

import { useEffect, useRef, useState } from 'react';
import type { ChatConversation } from '../../bridge';
import { announcementOf, heardOf, newAnswer, type Heard } from './answer-announcement';

export function AnswerAnnouncer({ conversation, loaded }: { conversation: ChatConversation | null; loaded: boolean }) {
  const heard = useRef<Heard | null>(null);
  const [text, setText] = useState('');

  useEffect(() => {
    if (!loaded) return;
    const arrived = heard.current ? newAnswer(heard.current, conversation) : undefined;
    heard.current = heardOf(conversation);
    if (arrived) setText(announcementOf(arrived));
  }, [conversation, loaded]);

  return (
    <div className="visually-hidden" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}
