import { describe, expect, it } from 'vitest';
import { canAuthorise, escrowFlagText, shortEscrowAddress } from './escrow-rules';
import { checkNewPassword } from '../../widgets/password-rules';
import { newPasswordProblem, phraseWords, walletCountNote } from './security-rules';

const ADDRESS = 'tavrodev:qpl8wv0t2mzk8h5n0fyn0kjv6s0xq9yq3q6s3kmx2c7d0jv0e0wqq8x8xqvz';

describe('escrow panel texts', () => {
  it('cuts the bound address to 14 + "…" + 6 characters, empty without one', () => {
    expect(shortEscrowAddress(ADDRESS)).toBe('tavrodev:qpl8w…qvz'.replace('qvz', ADDRESS.slice(-6)));
    expect(shortEscrowAddress(ADDRESS)).toHaveLength(21);
    expect(shortEscrowAddress(null)).toBe('');
    expect(shortEscrowAddress('')).toBe('');
  });

  it('makes the miner flag', () => {
    expect(escrowFlagText('ab'.repeat(64))).toBe(`--escrow-cert ${'ab'.repeat(64)}`);
  });

  it.each([
    ['', false],
    ['   \n', false],
    [' 0x12 ', true],
  ])('"Authorise →" for %j enabled: %s', (field, enabled) => {
    expect(canAuthorise(field)).toBe(enabled);
  });
});

describe('newPasswordProblem', () => {
  it.each([
    ['old-password', '1234567', '1234567', 'New password must be at least 8 characters.'],
    ['old-password', '1234567', 'other', 'New password must be at least 8 characters.'],
    ['old-password', '12345678', '12345679', 'New passwords do not match.'],
    ['old-password', '12345678', '', 'New passwords do not match.'],
    ['same-password', 'same-password', 'same-password', 'New password must be different.'],
    ['old-password', '12345678', '12345678', null],
    ['old-password', ' 2345678', ' 2345678', null],
  ])('%j → %j / %j: %s', (current, next, confirmation, problem) => {
    expect(newPasswordProblem(current, next, confirmation)).toBe(problem);
  });

  // Create, import and change count a password alike: characters as seen,
  // not UTF-16 units.
  it.each([
    ['seven characters, eleven UTF-16 units', '🔑🔑🔑🔑abc', false],
    ['eight characters, sixteen UTF-16 units', '🔑🔑🔑🔑🔑🔑🔑🔑', true],
    ['eight characters with a combining mark', 'abcdefe\u0301', true],
  ])('%s: the change and the create forms agree', (_what, password, long) => {
    expect(newPasswordProblem('old-password', password, password) === null).toBe(long);
    expect(checkNewPassword(password, password).acceptable).toBe(long);
  });
});

describe('security texts', () => {
  it.each([
    [0, ''],
    [1, ''],
    [2, ' (2 right now)'],
    [3, ' (3 right now)'],
  ])('%d wallets → %j', (count, note) => {
    expect(walletCountNote(count)).toBe(note);
  });

  it('splits a phrase into its words', () => {
    expect(phraseWords('abandon ability able')).toEqual(['abandon', 'ability', 'able']);
    expect(phraseWords('')).toEqual([]);
  });
});
