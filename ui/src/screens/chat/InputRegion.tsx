// Beneath the messages: the lines that say why a message cannot go (and the
// last failure), the message box with its send button, the keyboard hint and
// the web-search modes.

import type { RefObject } from 'react';
import type { ChatState } from '../../bridge';
import { MessageBox } from './MessageBox';
import { WebModePicker } from './WebModePicker';
import { ENTER_HINT, selectedTier, warningLines } from './chat-texts';
import { canSend } from './send-rules';
import type { ChatSession } from './use-chat-session';

export interface InputRegionProps {
  chat: ChatState;
  session: ChatSession;
  matureTavi: string;
  nodeDaa: string | null;
  input: string;
  onInput: (text: string) => void;
  box: RefObject<HTMLTextAreaElement>;
}

export function InputRegion({ chat, session, matureTavi, nodeDaa, input, onInput, box }: InputRegionProps) {
  const sendable = canSend(chat, matureTavi, input, session.submitting);
  const sending = chat.sending || session.submitting;
  const lines = warningLines(chat, { nodeDaa, matureTavi }, chat.errorLine ?? session.callError);
  const modelName = selectedTier(chat)?.modelName ?? '';

  const send = async () => {
    if (!sendable) return;
    const sent = input;
    // The box is emptied only once the engine took the message, and only if
    // nothing was typed meanwhile.
    if ((await session.send(sent)) && box.current?.value === sent) onInput('');
  };

  return (
    <div className="chat-input">
      {lines.length > 0 ? (
        <div className="chat-warnings">
          {lines.map((line) => (
            <p
              key={line.key}
              className={line.alert ? 'chat-warning chat-warning-error' : 'chat-warning'}
              role={line.alert ? 'alert' : undefined}
            >
              {line.text}
            </p>
          ))}
        </div>
      ) : null}
      <div className="chat-compose">
        <MessageBox
          value={input}
          onChange={onInput}
          placeholder={`Message ${modelName}…`}
          sendable={sendable}
          onSend={() => void send()}
          ref={box}
        />
        <button
          type="button"
          className="button button-primary chat-send"
          aria-label="Send"
          disabled={!sendable}
          aria-busy={sending || undefined}
          onClick={() => void send()}
        >
          {sending ? '…' : '↑'}
        </button>
      </div>
      <p className="chat-hint" id="chat-enter-hint">
        {ENTER_HINT}
      </p>
      <WebModePicker mode={chat.webMode} relayHost={chat.relayHost} searching={chat.searching} onMode={session.setWebMode} />
    </div>
  );
}
