// The steps of adding a further wallet to the open wallet file: the form
// (name, password and, to import, the phrase), then, for a new phrase, its
// backup. `busy` while the engine adds the wallet; a refusal comes back to
// the form with everything typed kept.

export type AddWalletKind = 'create' | 'import';

export interface AddWalletFields {
  name: string;
  password: string;
  /** Typed to import; made by the engine to create. */
  phrase: string;
}

export type AddWalletStep =
  | { step: 'form'; fields: AddWalletFields; error: string; busy: boolean }
  | { step: 'backup'; fields: AddWalletFields; busy: boolean };

export type AddWalletAction =
  | { type: 'typed'; change: Partial<AddWalletFields> }
  /** A new phrase to back up before the wallet is added. */
  | { type: 'phraseMade'; phrase: string }
  /** The engine is asked to add the wallet. */
  | { type: 'adding' }
  | { type: 'failed'; error: string };

export const EMPTY_ADD_WALLET: AddWalletStep = {
  step: 'form',
  fields: { name: '', password: '', phrase: '' },
  error: '',
  busy: false,
};

export function addWalletStep(step: AddWalletStep, action: AddWalletAction): AddWalletStep {
  switch (action.type) {
    case 'typed':
      return step.step === 'form' && !step.busy ? { ...step, fields: { ...step.fields, ...action.change } } : step;
    case 'phraseMade':
      return step.step === 'form' && !step.busy
        ? { step: 'backup', fields: { ...step.fields, phrase: action.phrase }, busy: false }
        : step;
    case 'adding':
      if (step.busy) return step;
      return step.step === 'form' ? { ...step, error: '', busy: true } : { ...step, busy: true };
    case 'failed':
      return { step: 'form', fields: step.fields, error: action.error, busy: false };
  }
}
