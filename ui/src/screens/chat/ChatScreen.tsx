// The "chat" overlay: a full-window layer in which the user talks to the
// network's AI models. The engine's chat session does the work (keys,
// sealing, paying, polling); this screen draws its snapshot and sends the
// user's actions.

import { useEngineState } from '../../bridge';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { ChatBody } from './ChatBody';
import { SEALED_LINE } from './chat-texts';
import { useChatSession } from './use-chat-session';
import './chat.css';

export function ChatScreen({ onClose }: { onClose: () => void }) {
  const state = useEngineState();
  const session = useChatSession();
  return (
    <OverlayFrame title="Inference" onClose={onClose} size="full">
      <div className="chat-layer">
        <p className="chat-sealed">{SEALED_LINE}</p>
        {state.chat ? (
          <ChatBody
            chat={state.chat}
            session={session}
            matureTavi={state.balance.mature}
            nodeDaa={state.nodeDaa}
          />
        ) : (
          <p className="chat-opening" role={session.callError ? 'alert' : 'status'}>
            {session.callError ?? 'Opening the chat…'}
          </p>
        )}
      </div>
    </OverlayFrame>
  );
}
