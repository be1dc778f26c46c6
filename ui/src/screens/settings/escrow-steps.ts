// The steps of the "Authorise a miner" panel: folded, or open with the key
// field and, once signed, the certificate with its copy and save marks.
// Copy and save marks exist only beside a certificate.

import { canAuthorise } from './escrow-rules';

export interface SignedCert {
  cert: string;
  /** The receive address the certificate is bound to. */
  address: string;
}

export interface CertView extends SignedCert {
  copied: boolean;
  saved: boolean;
  saving: boolean;
}

export type EscrowStep =
  | { step: 'folded'; refocus: boolean }
  | { step: 'open'; field: string; error: string; signed: CertView | null };

export type EscrowAction =
  | { type: 'open' }
  | { type: 'typed'; field: string }
  /** "Authorise →": the last certificate and error go. */
  | { type: 'authorising' }
  | { type: 'signed'; signed: SignedCert }
  | { type: 'failed'; error: string }
  | { type: 'copied' }
  | { type: 'saving' }
  /** The save dialog closed: `saved` when a file was written. */
  | { type: 'saveEnded'; saved: boolean; error?: string }
  | { type: 'close' };

export const FOLDED_ESCROW: EscrowStep = { step: 'folded', refocus: false };

export const SAVE_FAILED = 'Could not save escrow.cert. Copy the flag instead.';

/** A save may start: a certificate is shown and no save dialog is open. */
export function canSave(step: EscrowStep): boolean {
  return step.step === 'open' && step.signed !== null && !step.signed.saving;
}

export function escrowStep(step: EscrowStep, action: EscrowAction): EscrowStep {
  if (action.type === 'open') return step.step === 'folded' ? { step: 'open', field: '', error: '', signed: null } : step;
  if (action.type === 'close') return { step: 'folded', refocus: true };
  if (step.step !== 'open') return step;
  const cert = step.signed;
  switch (action.type) {
    case 'typed':
      return { ...step, field: action.field };
    case 'authorising':
      return canAuthorise(step.field) ? { ...step, error: '', signed: null } : step;
    case 'signed':
      return { ...step, signed: { ...action.signed, copied: false, saved: false, saving: false } };
    case 'failed':
      return { ...step, error: action.error };
    case 'copied':
      return cert ? { ...step, signed: { ...cert, copied: true } } : step;
    case 'saving':
      return canSave(step) && cert ? { ...step, error: '', signed: { ...cert, saving: true } } : step;
    case 'saveEnded':
      if (!cert?.saving) return step;
      return {
        ...step,
        error: action.error ?? step.error,
        signed: { ...cert, saving: false, saved: cert.saved || action.saved },
      };
  }
}
