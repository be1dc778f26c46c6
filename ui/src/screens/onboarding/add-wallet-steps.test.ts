import { describe, expect, it } from 'vitest';
import { addWalletStep, EMPTY_ADD_WALLET, type AddWalletAction, type AddWalletFields, type AddWalletStep } from './add-wallet-steps';

const FIELDS: AddWalletFields = { name: 'Savings', password: 'secret password', phrase: '' };
const PHRASE = 'abandon '.repeat(23) + 'art';
const form = (busy = false, error = '', fields = FIELDS): AddWalletStep => ({ step: 'form', fields, error, busy });
const backup = (busy = false): AddWalletStep => ({ step: 'backup', fields: { ...FIELDS, phrase: PHRASE }, busy });

describe('addWalletStep', () => {
  it.each<[string, AddWalletStep, AddWalletAction, AddWalletStep]>([
    ['takes what is typed', EMPTY_ADD_WALLET, { type: 'typed', change: { name: 'Savings', password: 'secret password' } }, form()],
    ['a new phrase goes to its backup', form(), { type: 'phraseMade', phrase: PHRASE }, backup()],
    ['an import is added from the form, error cleared', form(false, 'Could not import the wallet.'), { type: 'adding' }, form(true)],
    ['a backed-up phrase is added', backup(), { type: 'adding' }, backup(true)],
    ['adds once', backup(true), { type: 'adding' }, backup(true)],
    ['the fields hold while the engine adds', form(true), { type: 'typed', change: { name: 'x' } }, form(true)],
    ['a refused import keeps what was typed', form(true), { type: 'failed', error: 'Wrong password.' }, form(false, 'Wrong password.')],
    ['a refused new wallet comes back to the form, name and password kept', backup(true), { type: 'failed', error: 'Wrong password.' }, form(false, 'Wrong password.', { ...FIELDS, phrase: PHRASE })],
  ])('%s', (_, before, action, after) => {
    expect(addWalletStep(before, action)).toEqual(after);
  });
});
