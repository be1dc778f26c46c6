import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient, BridgeProvider } from '../../bridge';
import { AddWalletForm } from './AddWalletForm';
import { PhraseBackup } from './PhraseBackup';

afterEach(cleanup);

const WORDS = Array.from({ length: 24 }, (_, i) => `w${String.fromCharCode(97 + (i % 26))}${i}`);
const PHRASE = WORDS.join(' ');

/** An engine answering from `handlers`, recording every command. */
function fakeEngine(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const client = new BridgeClient({
    async send(text) {
      const { id, cmd, args } = JSON.parse(text);
      calls.push({ cmd, args });
      try {
        const handler = handlers[cmd];
        if (!handler) throw new Error(`unexpected ${cmd}`);
        return JSON.stringify({ id, ok: true, result: await handler(args) });
      } catch (error) {
        return JSON.stringify({ id, ok: false, error: (error as Error).message });
      }
    },
  });
  const wrap = (node: ReactNode) => <BridgeProvider client={client}>{node}</BridgeProvider>;
  return { client, calls, wrap };
}

const type = (label: string | RegExp, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('PhraseBackup confirmation', () => {
  it('confirms by a backup file whose words match, and not by one of another phrase', async () => {
    const fileWords = { current: WORDS };
    const { wrap } = fakeEngine({ 'engine.parseRecoveryPhraseFile': () => fileWords.current });
    const onConfirmed = vi.fn();
    render(wrap(<PhraseBackup words={WORDS} onConfirmed={onConfirmed} onCancel={vi.fn()} />));
    fireEvent.click(screen.getByRole('button', { name: 'I have written it down' }));
    const picker = screen.getByLabelText('Backup .txt file') as HTMLInputElement;
    const choose = async () =>
      act(async () => fireEvent.change(picker, { target: { files: [new File(['…'], 'phrase.txt')] } }));

    fileWords.current = [...WORDS.slice(0, 23), 'other'];
    await choose();
    expect(screen.getByRole('alert').textContent).toBe('That file does not match this phrase. Pick the one you just saved.');
    expect(onConfirmed).not.toHaveBeenCalled();
    fileWords.current = WORDS;
    await choose();
    expect(onConfirmed).toHaveBeenCalledTimes(1);
  });

  it('keeps the quiz positions when redrawn with the same words', () => {
    const { wrap } = fakeEngine({});
    const view = render(wrap(<PhraseBackup words={WORDS} onConfirmed={vi.fn()} onCancel={vi.fn()} />));
    fireEvent.click(screen.getByRole('button', { name: 'I have written it down' }));
    const asked = () => [...document.querySelectorAll('label')].map((label) => label.textContent);
    const before = asked();
    for (let i = 0; i < 20; i++) view.rerender(wrap(<PhraseBackup words={[...WORDS]} onConfirmed={vi.fn()} onCancel={vi.fn()} />));
    expect(asked()).toEqual(before);
  });

  it('keeps the quiz positions and the typed words across Back', () => {
    const { wrap } = fakeEngine({});
    render(wrap(<PhraseBackup words={WORDS} onConfirmed={vi.fn()} onCancel={vi.fn()} />));
    fireEvent.click(screen.getByRole('button', { name: 'I have written it down' }));
    const labels = screen.getAllByLabelText(/^Word #\d+$/).map((input) => input.id);
    const first = screen.getAllByLabelText(/^Word #\d+$/)[0];
    const firstLabel = document.querySelector(`label[for="${first.id}"]`)!.textContent!;
    fireEvent.change(first, { target: { value: 'typed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    fireEvent.click(screen.getByRole('button', { name: 'I have written it down' }));
    expect(screen.getAllByLabelText(/^Word #\d+$/)).toHaveLength(labels.length);
    expect((screen.getByLabelText(firstLabel) as HTMLInputElement).value).toBe('typed');
  });
});

describe('AddWalletForm for a new phrase', () => {
  it('goes back to the wallet list, not to the form, from the phrase backup', async () => {
    const { wrap } = fakeEngine({ 'engine.create': () => PHRASE });
    const onDone = vi.fn();
    render(wrap(<AddWalletForm kind="create" onDone={onDone} />));
    const show = screen.getByRole('button', { name: 'Show recovery phrase' }) as HTMLButtonElement;
    expect(show.disabled).toBe(true);
    type('Your wallet password', 'secret password');
    await act(async () => fireEvent.click(show));
    expect(screen.getByRole('list', { name: 'Recovery phrase' }).textContent).toContain(WORDS[23]);
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onDone).toHaveBeenCalledWith();
  });

  it('drops back to the form with name and password kept when the engine refuses', async () => {
    const { wrap, calls } = fakeEngine({
      'engine.create': () => PHRASE,
      'engine.parseRecoveryPhraseFile': () => WORDS,
      'engine.addWallet': () => {
        throw new Error('Could not add the wallet (wrong password?).');
      },
    });
    render(wrap(<AddWalletForm kind="create" onDone={vi.fn()} />));
    type('Wallet name (optional)', 'Savings');
    type('Your wallet password', 'wrong password');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Show recovery phrase' })));
    fireEvent.click(screen.getByRole('button', { name: 'I have written it down' }));
    const picker = screen.getByLabelText('Backup .txt file');
    await act(async () => fireEvent.change(picker, { target: { files: [new File(['…'], 'p.txt')] } }));
    expect(calls.filter((c) => c.cmd === 'engine.addWallet')).toEqual([
      { cmd: 'engine.addWallet', args: { password: 'wrong password', phrase: PHRASE, alias: 'Savings' } },
    ]);
    expect(screen.getByRole('alert').textContent).toBe('Could not add the wallet (wrong password?).');
    expect((screen.getByLabelText('Wallet name (optional)') as HTMLInputElement).value).toBe('Savings');
    expect((screen.getByLabelText('Your wallet password') as HTMLInputElement).value).toBe('wrong password');
  });
});

describe('AddWalletForm for an owned phrase', () => {
  it('enables import for 12 or 24 words and a password, and reports the active alias', async () => {
    const { wrap, calls } = fakeEngine({
      'engine.addWallet': () => 'account-2',
      'engine.getState': () => ({ activeWallet: { alias: 'Cold storage' } }),
    });
    const onDone = vi.fn();
    render(wrap(<AddWalletForm kind="import" onDone={onDone} />));
    const importButton = screen.getByRole('button', { name: 'Import wallet' }) as HTMLButtonElement;
    type(/Recovery phrase/, WORDS.slice(0, 13).join(' '));
    type('Your wallet password', 'secret password');
    expect(screen.getByText('13 words (expected 12 or 24)')).toBeTruthy();
    expect(importButton.disabled).toBe(true);
    type(/Recovery phrase/, ` ${WORDS.slice(0, 12).join('  ').toUpperCase()} `);
    expect(importButton.disabled).toBe(false);
    await act(async () => fireEvent.click(importButton));
    expect(calls[0].args.phrase).toBe(` ${WORDS.slice(0, 12).join('  ')} `);
    expect(onDone).toHaveBeenCalledWith(
      'Imported “Cold storage” — it is now the active wallet. Its balance fills in as the node scans it.',
    );
  });
});
