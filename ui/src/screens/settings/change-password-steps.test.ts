import { describe, expect, it } from 'vitest';
import { canChange, changeStep, FOLDED_CHANGE, type ChangeAction, type ChangeStep, type PasswordFields } from './change-password-steps';

const fields = (current: string, next: string, confirmation = next): PasswordFields => ({ current, next, confirmation });
const editing = (f: PasswordFields, busy = false, error = ''): ChangeStep => ({ step: 'editing', fields: f, error, busy });
const GOOD = fields('old password', 'new password 1');

describe('changeStep', () => {
  it.each<[string, ChangeStep, ChangeAction, ChangeStep]>([
    ['opens with empty fields', FOLDED_CHANGE, { type: 'open' }, editing(fields('', ''))],
    ['takes one typed field', editing(fields('a', 'b')), { type: 'typed', change: { confirmation: 'b' } }, editing(fields('a', 'b', 'b'))],
    ['refuses a short new password locally, fields kept', editing(fields('old', '1234567')), { type: 'submitted' }, editing(fields('old', '1234567'), false, 'New password must be at least 8 characters.')],
    ['refuses a confirmation that differs', editing(fields('old', '12345678', '12345670')), { type: 'submitted' }, editing(fields('old', '12345678', '12345670'), false, 'New passwords do not match.')],
    ['refuses the same password', editing(fields('old password', 'old password')), { type: 'submitted' }, editing(fields('old password', 'old password'), false, 'New password must be different.')],
    ['goes busy for a good change, clearing the error', editing(GOOD, false, 'Wrong password.'), { type: 'submitted' }, editing(GOOD, true)],
    ['submits nothing while one runs', editing(GOOD, true), { type: 'submitted' }, editing(GOOD, true)],
    ['submits nothing with the current password empty', editing(fields('', 'new password 1')), { type: 'submitted' }, editing(fields('', 'new password 1'))],
    ['shows the engine refusal, fields kept', editing(GOOD, true), { type: 'failed', error: 'Wrong password.' }, editing(GOOD, false, 'Wrong password.')],
    ['forgets the passwords once changed', editing(GOOD, true), { type: 'changed' }, { step: 'done' }],
    ['keeps the fields while the engine works', editing(GOOD, true), { type: 'typed', change: { next: 'x' } }, editing(GOOD, true)],
    ['cannot fold while the engine works', editing(GOOD, true), { type: 'fold' }, editing(GOOD, true)],
    ['folds from done', { step: 'done' }, { type: 'fold' }, { step: 'folded', refocus: true }],
  ])('%s', (_, before, action, after) => {
    expect(changeStep(before, action)).toEqual(after);
  });

  it.each<[ChangeStep, boolean]>([
    [FOLDED_CHANGE, false],
    [editing(fields('old', '')), false],
    [editing(fields('old', 'short', '')), true],
    [editing(GOOD, true), false],
  ])('canChange(%j) is %s', (step, expected) => {
    expect(canChange(step)).toBe(expected);
  });
});
