// Local rules of the security panels, checked before the engine is asked.

import { passwordLongEnough } from '../../widgets/password-rules';

/** The first local objection to a password change, or null when the engine
 *  may be asked. Checked in this order; the fields stay as typed. */
export function newPasswordProblem(current: string, next: string, confirmation: string): string | null {
  if (!passwordLongEnough(next)) return 'New password must be at least 8 characters.';
  if (confirmation !== next) return 'New passwords do not match.';
  if (next === current) return 'New password must be different.';
  return null;
}

/** The words of a revealed phrase, as the engine gives it (single spaces). */
export function phraseWords(phrase: string): string[] {
  return phrase.split(' ').filter((word) => word !== '');
}

/** " ({n} right now)" when the password covers more than one wallet. */
export function walletCountNote(walletCount: number): string {
  return walletCount > 1 ? ` (${walletCount} right now)` : '';
}
