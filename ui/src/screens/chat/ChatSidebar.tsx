// The chat's sidebar: "+ New chat", the conversations (most recently updated
// first, as the session lists them, with "Show more" when it lists only the
// latest) and, at its foot, the chat address and
// the balance that pays for messages.

import { useRef } from 'react';
import type { ChatConversationSummary } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ConversationEntry } from './ConversationEntry';
import { tvoText } from './chat-texts';

export interface ChatSidebarProps {
  conversations: ChatConversationSummary[];
  /** Every conversation kept; more than listed adds "Show more". */
  conversationCount: number;
  selectedId: string | null;
  address: string | null;
  matureTavi: string;
  /** The balance is not above the cost of a message. */
  balanceLow: boolean;
  onNewChat: () => void;
  onSelect: (id: string) => void;
  onDelete: (id: string) => void;
  onShowMore: () => void;
}

export function ChatSidebar({
  conversations,
  conversationCount,
  selectedId,
  address,
  matureTavi,
  balanceLow,
  onNewChat,
  onSelect,
  onDelete,
  onShowMore,
}: ChatSidebarProps) {
  const older = conversationCount - conversations.length;
  const sidebar = useRef<HTMLElement>(null);
  // The deleted entry takes its buttons with it: focus goes to "+ New chat",
  // the sidebar's first button.
  const remove = (id: string) => {
    onDelete(id);
    sidebar.current?.querySelector('button')?.focus();
  };
  return (
    <nav ref={sidebar} className="chat-sidebar" aria-label="Conversations">
      <Button wide onClick={onNewChat}>
        + New chat
      </Button>
      {conversations.length === 0 ? (
        <p className="chat-none">No conversation yet.</p>
      ) : (
        <ul className="chat-conversations">
          {conversations.map((conversation) => (
            <ConversationEntry
              key={conversation.id}
              id={conversation.id}
              title={conversation.title}
              selected={conversation.id === selectedId}
              onSelect={onSelect}
              onDelete={remove}
            />
          ))}
          {older > 0 ? (
            <li className="chat-entry-more">
              <Button variant="ghost" className="button-small" wide onClick={onShowMore}>
                {`Show more (${older} older)`}
              </Button>
            </li>
          ) : null}
        </ul>
      )}
      <div className="chat-sidebar-foot">
        <p className="chat-foot-sealed">Sealed end to end</p>
        <p>History is kept in this wallet only, encrypted.</p>
        {address ? (
          <p className="chat-address" title={address}>
            {address}
          </p>
        ) : null}
        <p className={balanceLow ? 'chat-balance chat-balance-low' : 'chat-balance'}>{tvoText(matureTavi)} TVO</p>
      </div>
    </nav>
  );
}
