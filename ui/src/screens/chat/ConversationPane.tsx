// The conversation area: the model bar, the messages of the selected
// conversation (or the empty state) and the input region.

import type { RefObject } from 'react';
import type { ChatState } from '../../bridge';
import { AnswerAnnouncer } from './AnswerAnnouncer';
import { EmptyConversation } from './EmptyConversation';
import { InputRegion } from './InputRegion';
import { MessageList } from './MessageList';
import { ModelBar } from './ModelBar';
import { selectedTier } from './chat-texts';
import { canContinue } from './send-rules';
import type { ChatSession } from './use-chat-session';

export interface ConversationPaneProps {
  chat: ChatState;
  session: ChatSession;
  matureTavi: string;
  nodeDaa: string | null;
  input: string;
  onInput: (text: string) => void;
  box: RefObject<HTMLTextAreaElement>;
}

export function ConversationPane({ chat, session, matureTavi, nodeDaa, input, onInput, box }: ConversationPaneProps) {
  const tier = selectedTier(chat);
  const conversation = chat.selected;
  return (
    <section className="chat-pane" aria-label="Conversation">
      <ModelBar tiers={chat.tiers} tier={chat.tier} onTier={session.setTier} />
      {conversation ? (
        <MessageList
          conversation={conversation}
          tick={chat.tick}
          explorerBase={chat.explorerBase}
          continueCost={tier?.costTavi ?? '0'}
          continueEnabled={canContinue(chat, session.submitting)}
          onContinue={session.continueAnswer}
        />
      ) : (
        <EmptyConversation modelName={tier?.modelName ?? ''} />
      )}
      <AnswerAnnouncer conversation={conversation} loaded={chat.loaded} />
      <InputRegion
        chat={chat}
        session={session}
        matureTavi={matureTavi}
        nodeDaa={nodeDaa}
        input={input}
        onInput={onInput}
        box={box}
      />
    </section>
  );
}
