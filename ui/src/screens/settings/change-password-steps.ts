// The steps of the change-password panel: folded, editing (busy while the
// engine re-encrypts), done. Local objections are found before the engine is
// asked and leave the fields as typed.

import { newPasswordProblem } from './security-rules';

export interface PasswordFields {
  current: string;
  next: string;
  confirmation: string;
}

export type ChangeStep =
  | { step: 'folded'; refocus: boolean }
  | { step: 'editing'; fields: PasswordFields; error: string; busy: boolean }
  | { step: 'done' };

export type ChangeAction =
  | { type: 'open' }
  | { type: 'typed'; change: Partial<PasswordFields> }
  /** "Change": refused locally, or busy until the engine answers. */
  | { type: 'submitted' }
  | { type: 'failed'; error: string }
  | { type: 'changed' }
  | { type: 'fold' };

export const FOLDED_CHANGE: ChangeStep = { step: 'folded', refocus: false };

const EMPTY: PasswordFields = { current: '', next: '', confirmation: '' };

/** "Change" is enabled: both passwords typed and nothing running. */
export function canChange(step: ChangeStep): boolean {
  return step.step === 'editing' && !step.busy && step.fields.current !== '' && step.fields.next !== '';
}

export function changeStep(step: ChangeStep, action: ChangeAction): ChangeStep {
  switch (action.type) {
    case 'open':
      return step.step === 'folded' ? { step: 'editing', fields: EMPTY, error: '', busy: false } : step;
    case 'typed':
      return step.step === 'editing' && !step.busy ? { ...step, fields: { ...step.fields, ...action.change } } : step;
    case 'submitted': {
      if (!canChange(step) || step.step !== 'editing') return step;
      const { current, next, confirmation } = step.fields;
      const problem = newPasswordProblem(current, next, confirmation);
      return problem ? { ...step, error: problem } : { ...step, error: '', busy: true };
    }
    case 'failed':
      return step.step === 'editing' && step.busy ? { ...step, error: action.error, busy: false } : step;
    case 'changed':
      return step.step === 'editing' && step.busy ? { step: 'done' } : step;
    case 'fold':
      return step.step === 'editing' && step.busy ? step : { step: 'folded', refocus: true };
  }
}
