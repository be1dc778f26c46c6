import { describe, expect, it } from 'vitest';
import { canSubmitPasswordForm, checkNewPassword } from './password-rules';

describe('checkNewPassword', () => {
  it.each([
    ['', '', null, null, false],
    ['abcdefg', '', 'Use at least 8 characters.', null, false],
    ['abcdefg', 'abcdefg', 'Use at least 8 characters.', null, false],
    ['abcdefgh', '', null, null, false],
    ['abcdefgh', 'abcdefgX', null, 'Passwords do not match.', false],
    ['abcdefgh', 'abcdefgh', null, null, true],
    // Seven characters a person sees, although longer in UTF-16 units.
    ['🔑🔑🔑🔑abc', '🔑🔑🔑🔑abc', 'Use at least 8 characters.', null, false],
    ['        ', '        ', null, null, true],
  ])('%j confirmed as %j', (password, confirmation, warning, mismatch, acceptable) => {
    expect(checkNewPassword(password, confirmation)).toEqual({ warning, mismatch, acceptable });
  });
});

describe('canSubmitPasswordForm', () => {
  const ok = checkNewPassword('abcdefgh', 'abcdefgh');
  const short = checkNewPassword('abcdefg', 'abcdefg');
  it.each([
    [ok, false, false, true],
    [ok, true, false, false],
    [ok, false, true, false],
    [short, false, false, false],
  ])('acceptable %#, disabled %s, busy %s → %s', (check, disabled, busy, expected) => {
    expect(canSubmitPasswordForm(check, disabled, busy)).toBe(expected);
  });
});
