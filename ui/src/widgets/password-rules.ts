// When a new password may be submitted, and what the form says meanwhile.

export const MIN_PASSWORD_LENGTH = 8;

/** A password's length as every form counts it: characters as the user sees
 *  them (code points), so an emoji is one. */
export function passwordLength(password: string): number {
  let count = 0;
  for (const _ of password) count += 1;
  return count;
}

/** The password is at least MIN_PASSWORD_LENGTH characters long. */
export function passwordLongEnough(password: string): boolean {
  return passwordLength(password) >= MIN_PASSWORD_LENGTH;
}

export interface PasswordFormCheck {
  /** "Use at least 8 characters." while the password has 1 to 7. */
  warning: string | null;
  /** "Passwords do not match." while a typed confirmation differs. */
  mismatch: string | null;
  /** Password long enough and confirmed (the caller's own conditions aside). */
  acceptable: boolean;
}

export function checkNewPassword(password: string, confirmation: string): PasswordFormCheck {
  const longEnough = passwordLongEnough(password);
  return {
    warning: password !== '' && !longEnough ? 'Use at least 8 characters.' : null,
    mismatch: confirmation !== '' && confirmation !== password ? 'Passwords do not match.' : null,
    acceptable: longEnough && confirmation === password,
  };
}

/** The submit button's enable rule. */
export function canSubmitPasswordForm(check: PasswordFormCheck, disabled: boolean, busy: boolean): boolean {
  return check.acceptable && !disabled && !busy;
}
