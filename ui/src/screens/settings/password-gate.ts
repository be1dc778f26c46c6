// The steps of a settings panel that asks for the wallet password before it
// shows something: folded, asking (while the engine is asked, busy), shown.
// Folding forgets everything typed or shown.

export type GateStep<Result> =
  /** `refocus`: folded by the user, so the opening button takes focus. */
  | { step: 'folded'; refocus: boolean }
  | { step: 'asking'; password: string; error: string; busy: boolean }
  | { step: 'shown'; result: Result };

export type GateAction<Result> =
  | { type: 'open' }
  | { type: 'typed'; password: string }
  | { type: 'submitted' }
  | { type: 'failed'; error: string }
  | { type: 'succeeded'; result: Result }
  | { type: 'fold' };

export const FOLDED: GateStep<never> = { step: 'folded', refocus: false };

/** Whether the typed password may be handed to the engine now. */
export function canSubmit(step: GateStep<unknown>): boolean {
  return step.step === 'asking' && !step.busy && step.password !== '';
}

export function gateStep<Result>(step: GateStep<Result>, action: GateAction<Result>): GateStep<Result> {
  switch (action.type) {
    case 'open':
      return step.step === 'folded' ? { step: 'asking', password: '', error: '', busy: false } : step;
    case 'typed':
      return step.step === 'asking' && !step.busy ? { ...step, password: action.password } : step;
    case 'submitted':
      return canSubmit(step) ? { ...(step as Extract<GateStep<Result>, { step: 'asking' }>), error: '', busy: true } : step;
    case 'failed':
      // The password stays typed, to correct it.
      return step.step === 'asking' && step.busy ? { ...step, error: action.error, busy: false } : step;
    case 'succeeded':
      return step.step === 'asking' && step.busy ? { step: 'shown', result: action.result } : step;
    case 'fold':
      return step.step === 'asking' && step.busy ? step : { step: 'folded', refocus: true };
  }
}
