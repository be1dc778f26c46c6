import { describe, expect, it } from 'vitest';
import { canSubmit, FOLDED, gateStep, type GateAction, type GateStep } from './password-gate';

type Step = GateStep<string>;
const asking = (password: string, busy = false, error = ''): Step => ({ step: 'asking', password, error, busy });
const folded: Step = { step: 'folded', refocus: true };

describe('gateStep', () => {
  it.each<[string, Step, GateAction<string>, Step]>([
    ['opens with an empty field', FOLDED, { type: 'open' }, asking('')],
    ['takes what is typed', asking('a'), { type: 'typed', password: 'ab' }, asking('ab')],
    ['freezes the field while the engine is asked', asking('ab', true), { type: 'typed', password: 'x' }, asking('ab', true)],
    ['clears the last error on submit', asking('pw', false, 'Wrong password.'), { type: 'submitted' }, asking('pw', true)],
    ['submits nothing without a password', asking(''), { type: 'submitted' }, asking('')],
    ['submits once', asking('pw', true), { type: 'submitted' }, asking('pw', true)],
    ['keeps the password after a refusal', asking('pw', true), { type: 'failed', error: 'Wrong password.' }, asking('pw', false, 'Wrong password.')],
    ['shows the result and drops the password', asking('pw', true), { type: 'succeeded', result: 'words' }, { step: 'shown', result: 'words' }],
    ['takes no answer it did not ask for', asking('pw'), { type: 'succeeded', result: 'words' }, asking('pw')],
    ['cannot fold while the engine is asked', asking('pw', true), { type: 'fold' }, asking('pw', true)],
    ['folds a typed password away', asking('pw'), { type: 'fold' }, folded],
    ['folds a shown result away', { step: 'shown', result: 'words' }, { type: 'fold' }, folded],
  ])('%s', (_, before, action, after) => {
    expect(gateStep(before, action)).toEqual(after);
  });

  it.each<[Step, boolean]>([
    [FOLDED, false],
    [asking(''), false],
    [asking('pw'), true],
    [asking('pw', true), false],
    [{ step: 'shown', result: 'x' }, false],
  ])('canSubmit(%j) is %s', (step, expected) => {
    expect(canSubmit(step)).toBe(expected);
  });
});
