// One message: the question at the right, then its answer, its wait or its
// failure. Memoised by what it shows: id, status, the clock (pending only)
// and the Continue button (last answer only).

import { memo } from 'react';
import type { ChatMessage } from '../../bridge';
import { ExternalLink } from '../../widgets/ExternalLink';
import { AnswerMarkdown } from './AnswerMarkdown';
import { ContinueButton } from './ContinueButton';
import { SourceList } from './SourceList';
import { answerMeta, failedText, pendingLine, requestLinkText, requestUrl } from './chat-texts';

export interface MessageItemProps {
  message: ChatMessage;
  /** The last poll time; null for messages that are not pending. */
  tick: number | null;
  explorerBase: string;
  /** Tavi of the Continue button; null when this message has none. */
  continueCost: string | null;
  continueEnabled: boolean;
  onContinue: () => void;
}

function RequestLink({ explorerBase, id }: { explorerBase: string; id: string }) {
  return (
    <ExternalLink href={requestUrl(explorerBase, id)} className="chat-request-link">
      {requestLinkText(id)}
    </ExternalLink>
  );
}

function MessageView({ message, tick, explorerBase, continueCost, continueEnabled, onContinue }: MessageItemProps) {
  return (
    <article className={`chat-message chat-message-${message.status}`} aria-label={`Message: ${message.question.slice(0, 60)}`}>
      <p className="chat-question">{message.question}</p>
      {message.status === 'answered' ? (
        <div className="chat-answer">
          <AnswerMarkdown text={message.answer ?? ''} />
          <p className="chat-meta">
            {answerMeta(message)}
            <RequestLink explorerBase={explorerBase} id={message.id} />
          </p>
          {message.sources && message.sources.length > 0 ? <SourceList sources={message.sources} /> : null}
          {continueCost !== null ? (
            <ContinueButton costTavi={continueCost} enabled={continueEnabled} onContinue={onContinue} />
          ) : null}
        </div>
      ) : message.status === 'pending' ? (
        <p className="chat-pending">
          <span className="chat-pending-dot" aria-hidden="true" />
          {pendingLine(message, tick)}
        </p>
      ) : (
        <p className="chat-failed">
          {failedText(message)} <RequestLink explorerBase={explorerBase} id={message.id} />
        </p>
      )}
    </article>
  );
}

export const MessageItem = memo(
  MessageView,
  (before, after) =>
    before.message.id === after.message.id &&
    before.message.status === after.message.status &&
    before.tick === after.tick &&
    before.explorerBase === after.explorerBase &&
    before.continueCost === after.continueCost &&
    before.continueEnabled === after.continueEnabled &&
    before.onContinue === after.onContinue,
);
