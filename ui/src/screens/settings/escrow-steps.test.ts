import { describe, expect, it } from 'vitest';
import { canSave, escrowStep, FOLDED_ESCROW, SAVE_FAILED, type CertView, type EscrowAction, type EscrowStep } from './escrow-steps';

const KEY = 'ab'.repeat(32);
const CERT = { cert: 'c0ffee', address: 'tavrodev:qq' };
const view = (marks: Partial<CertView> = {}): CertView => ({ ...CERT, copied: false, saved: false, saving: false, ...marks });
const open = (signed: CertView | null = null, error = '', field = KEY): EscrowStep => ({ step: 'open', field, error, signed });

describe('escrowStep', () => {
  it.each<[string, EscrowStep, EscrowAction, EscrowStep]>([
    ['opens with an empty key', FOLDED_ESCROW, { type: 'open' }, open(null, '', '')],
    ['authorising drops the last certificate and error', open(view({ copied: true, saved: true }), 'x'), { type: 'authorising' }, open()],
    ['authorises nothing with a blank key', open(view(), '', '  '), { type: 'authorising' }, open(view(), '', '  ')],
    ['shows a signed certificate unmarked', open(), { type: 'signed', signed: CERT }, open(view())],
    ['shows a refusal', open(), { type: 'failed', error: 'Invalid escrow key.' }, open(null, 'Invalid escrow key.')],
    ['marks a copy', open(view()), { type: 'copied' }, open(view({ copied: true }))],
    ['marks nothing copied without a certificate', open(), { type: 'copied' }, open()],
    ['opens one save dialog, clearing the error', open(view(), 'x'), { type: 'saving' }, open(view({ saving: true }))],
    ['marks a written file', open(view({ saving: true })), { type: 'saveEnded', saved: true }, open(view({ saved: true }))],
    ['keeps the saved mark after a cancelled second save', open(view({ saved: true, saving: true })), { type: 'saveEnded', saved: false }, open(view({ saved: true }))],
    ['shows a failed save', open(view({ saving: true })), { type: 'saveEnded', saved: false, error: SAVE_FAILED }, open(view(), SAVE_FAILED)],
    ['keeps the key while the certificate is shown', open(view()), { type: 'typed', field: 'cd' }, open(view(), '', 'cd')],
    ['closing forgets everything', open(view({ copied: true })), { type: 'close' }, { step: 'folded', refocus: true }],
    ['a late signature does not reopen a closed panel', { step: 'folded', refocus: true }, { type: 'signed', signed: CERT }, { step: 'folded', refocus: true }],
  ])('%s', (_, before, action, after) => {
    expect(escrowStep(before, action)).toEqual(after);
  });

  it.each<[EscrowStep, boolean]>([
    [FOLDED_ESCROW, false],
    [open(), false],
    [open(view()), true],
    [open(view({ saving: true })), false],
  ])('canSave(%j) is %s', (step, expected) => {
    expect(canSave(step)).toBe(expected);
  });
});
