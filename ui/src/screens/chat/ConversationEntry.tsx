// One conversation of the sidebar: its title (opens it) and "✕" (deletes it
// at once, without confirmation).

import { memo } from 'react';

export interface ConversationEntryProps {
  id: string;
  title: string;
  selected: boolean;
  onSelect: (id: string) => void;
  onDelete: (id: string) => void;
}

export const ConversationEntry = memo(function ConversationEntry({
  id,
  title,
  selected,
  onSelect,
  onDelete,
}: ConversationEntryProps) {
  return (
    <li className={selected ? 'chat-entry chat-entry-selected' : 'chat-entry'}>
      <button
        type="button"
        className="chat-entry-title"
        title={title}
        aria-current={selected ? 'true' : undefined}
        onClick={() => onSelect(id)}
      >
        {title}
      </button>
      <button
        type="button"
        className="chat-entry-delete"
        aria-label={`Delete conversation ${title}`}
        title="Delete from this wallet"
        onClick={() => onDelete(id)}
      >
        ✕
      </button>
    </li>
  );
});
