// The send screen's steps as one value: form (estimating while the engine
// prices it) → confirm → sending → done. A quote exists exactly in confirm
// and sending; the sent ids exactly in done. The fields and the request's
// note outlive the steps, so "Back" finds them as typed.

import type { ConfirmOutcome, EstimateOutcome, SendFields } from './send-flow';
import type { FeeEstimate, PendingSend } from './send-rules';

export interface Quote {
  pending: PendingSend;
  estimate: FeeEstimate;
}

export type SendStep =
  | { step: 'form'; estimating: boolean }
  | { step: 'confirm'; quote: Quote; priorityFeeConfirmed: boolean }
  | { step: 'sending'; quote: Quote; priorityFeeConfirmed: boolean }
  | { step: 'done'; destination: string; txids: string[] };

export interface SendScreen {
  fields: SendFields;
  /** The message of the payment request the destination came from. */
  note: string | null;
  error: string | null;
  at: SendStep;
}

export type SendAction =
  | { type: 'edited'; fields: SendFields }
  | { type: 'noted'; note: string | null }
  | { type: 'errorShown'; error: string | null }
  /** "Estimate fee" or "Confirm & send" pressed: the last error goes. */
  | { type: 'pressed' }
  /** The form passed its checks; the engine is pricing it. */
  | { type: 'estimating' }
  | { type: 'estimated'; outcome: EstimateOutcome }
  | { type: 'priorityFeeConfirmed'; confirmed: boolean }
  | { type: 'sending' }
  | { type: 'confirmed'; outcome: ConfirmOutcome }
  | { type: 'back' };

export function initialSendScreen(fields: SendFields, note: string | null): SendScreen {
  return { fields, note, error: null, at: { step: 'form', estimating: false } };
}

export function sendStep(screen: SendScreen, action: SendAction): SendScreen {
  const { at } = screen;
  switch (action.type) {
    case 'edited':
      return at.step === 'form' ? { ...screen, fields: action.fields } : screen;
    case 'noted':
      return at.step === 'form' ? { ...screen, note: action.note } : screen;
    case 'errorShown':
      return { ...screen, error: action.error };
    case 'pressed':
      return at.step === 'form' || at.step === 'confirm' ? { ...screen, error: null } : screen;
    case 'estimating':
      return at.step === 'form' ? { ...screen, at: { step: 'form', estimating: true } } : screen;
    case 'estimated': {
      if (at.step !== 'form') return screen;
      const { outcome } = action;
      if (!outcome.ok) return { ...screen, error: outcome.error, at: { step: 'form', estimating: false } };
      const quote = { pending: outcome.pendingSend, estimate: outcome.estimate };
      return { ...screen, at: { step: 'confirm', quote, priorityFeeConfirmed: false } };
    }
    case 'priorityFeeConfirmed':
      return at.step === 'confirm' ? { ...screen, at: { ...at, priorityFeeConfirmed: action.confirmed } } : screen;
    case 'sending':
      return at.step === 'confirm' ? { ...screen, at: { ...at, step: 'sending' } } : screen;
    case 'confirmed': {
      if (at.step !== 'confirm' && at.step !== 'sending') return screen;
      const { outcome } = action;
      if (outcome.step === 'done') {
        return { ...screen, error: null, at: { step: 'done', destination: at.quote.pending.destination, txids: outcome.txids } };
      }
      if (outcome.step === 'form') return { ...screen, error: outcome.error, at: { step: 'form', estimating: false } };
      const estimate = 'estimate' in outcome ? outcome.estimate : at.quote.estimate;
      return { ...screen, error: outcome.error, at: { ...at, step: 'confirm', quote: { ...at.quote, estimate } } };
    }
    case 'back':
      return at.step === 'confirm' ? { ...screen, error: null, at: { step: 'form', estimating: false } } : screen;
  }
}
