// The sidebar beside the conversation area, once the chat session is open.

import { useCallback, useRef, useState } from 'react';
import type { ChatState } from '../../bridge';
import { ChatSidebar } from './ChatSidebar';
import { ConversationPane } from './ConversationPane';
import { balanceTooLow, selectedTier } from './chat-texts';
import type { ChatSession } from './use-chat-session';

export interface ChatBodyProps {
  chat: ChatState;
  session: ChatSession;
  matureTavi: string;
  nodeDaa: string | null;
}

export function ChatBody({ chat, session, matureTavi, nodeDaa }: ChatBodyProps) {
  const [input, setInput] = useState('');
  const box = useRef<HTMLTextAreaElement>(null);
  const { newChat } = session;
  const startNewChat = useCallback(() => {
    newChat();
    box.current?.focus();
  }, [newChat]);

  return (
    <div className="chat-body">
      <ChatSidebar
        conversations={chat.conversations}
        conversationCount={chat.conversationCount}
        selectedId={chat.selectedId}
        address={chat.address}
        matureTavi={matureTavi}
        balanceLow={balanceTooLow(matureTavi, selectedTier(chat))}
        onNewChat={startNewChat}
        onSelect={session.select}
        onDelete={session.remove}
        onShowMore={session.showMore}
      />
      <ConversationPane
        chat={chat}
        session={session}
        matureTavi={matureTavi}
        nodeDaa={nodeDaa}
        input={input}
        onInput={setInput}
        box={box}
      />
    </div>
  );
}
