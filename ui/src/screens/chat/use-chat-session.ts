// The page's side of the engine's chat session: opens it while the screen
// shows, closes it when the screen goes, and sends the user's actions. The
// session answers a refused send with its message in its own error line; a
// call that never reached it (a lost connection) is shown by the page.

import { useCallback, useEffect, useState } from 'react';
import { errorText, useBridge, type WebMode } from '../../bridge';

export interface ChatSession {
  /** A failure of the page's own call, shown as the error line when the
   *  session has none. */
  callError: string | null;
  /** A send or continuation call is out and not yet answered. */
  submitting: boolean;
  select(conversationId: string): void;
  newChat(): void;
  remove(conversationId: string): void;
  /** Lists more of the older conversations. */
  showMore(): void;
  setTier(tier: number): void;
  setWebMode(mode: WebMode): void;
  /** Resolves true once the engine accepted the message. */
  send(text: string): Promise<boolean>;
  continueAnswer(): Promise<boolean>;
}

export function useChatSession(): ChatSession {
  const bridge = useBridge();
  const [callError, setCallError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  useEffect(() => {
    bridge.call('chat.open').catch((failure) => setCallError(errorText(failure, 'Could not open the chat.')));
    return () => {
      bridge.call('chat.close').catch(() => undefined);
    };
  }, [bridge]);

  const run = useCallback(
    (call: () => Promise<unknown>) => {
      setCallError(null);
      call().catch((failure) => setCallError(errorText(failure, 'The chat did not answer.')));
    },
    [],
  );

  const submit = useCallback(async (call: () => Promise<unknown>) => {
    setCallError(null);
    setSubmitting(true);
    try {
      await call();
      return true;
    } catch (failure) {
      setCallError(errorText(failure, 'The message could not be sent.'));
      return false;
    } finally {
      setSubmitting(false);
    }
  }, []);

  return {
    callError,
    submitting,
    select: useCallback((conversationId) => run(() => bridge.call('chat.select', { conversationId })), [bridge, run]),
    newChat: useCallback(() => run(() => bridge.call('chat.newChat')), [bridge, run]),
    remove: useCallback((conversationId) => run(() => bridge.call('chat.delete', { conversationId })), [bridge, run]),
    showMore: useCallback(() => run(() => bridge.call('chat.showMoreConversations')), [bridge, run]),
    setTier: useCallback((tier) => run(() => bridge.call('chat.setTier', { tier })), [bridge, run]),
    setWebMode: useCallback((mode) => run(() => bridge.call('chat.setWebMode', { mode })), [bridge, run]),
    send: useCallback((text) => submit(() => bridge.call('chat.send', { text })), [bridge, submit]),
    continueAnswer: useCallback(() => submit(() => bridge.call('chat.continue')), [bridge, submit]),
  };
}
