// When the chat can send, continue, and what Enter does in the message box.

import type { ChatState } from '../../bridge';
import { balanceTooLow, selectedTier } from './chat-texts';

/** The selected tier has at least one known miner. */
export function tierHasMiner(chat: ChatState): boolean {
  const miners = selectedTier(chat)?.miners;
  return miners !== null && miners !== undefined && miners >= 1;
}

/** A message can be sent: a chat key, a non-blank input, no send under way
 *  (the session's, or the page's own call not yet answered), private
 *  inference active, a miner on the tier, and a mature balance above the
 *  cost. */
export function canSend(chat: ChatState, matureTavi: string, input: string, submitting: boolean): boolean {
  return (
    chat.address !== null &&
    !chat.keyError &&
    /\S/u.test(input) &&
    !chat.sending &&
    !submitting &&
    chat.privateActive &&
    tierHasMiner(chat) &&
    !balanceTooLow(matureTavi, selectedTier(chat))
  );
}

/** The Continue button does not look at the balance: a continuation that
 *  cannot be paid fails in the engine's coin selection. */
export function canContinue(chat: ChatState, submitting: boolean): boolean {
  return !chat.sending && !submitting && chat.privateActive && tierHasMiner(chat);
}

/** What a key press in the message box does: Enter sends (or does nothing
 *  when nothing can be sent) and never makes a new line; Shift+Enter makes
 *  one; an input method still composing keeps its Enter. */
export function enterAction(
  key: { key: string; shiftKey: boolean; isComposing: boolean },
  sendable: boolean,
): 'send' | 'swallow' | 'default' {
  if (key.key !== 'Enter' || key.shiftKey || key.isComposing) return 'default';
  return sendable ? 'send' : 'swallow';
}

export const MAX_BOX_ROWS = 8;

/** Rows of the message box for content `contentHeight` px high: as many
 *  lines as it has, from 1 to 8. */
export function boxRows(contentHeight: number, lineHeight: number): number {
  if (!(lineHeight > 0)) return 1;
  return Math.min(MAX_BOX_ROWS, Math.max(1, Math.round(contentHeight / lineHeight)));
}
