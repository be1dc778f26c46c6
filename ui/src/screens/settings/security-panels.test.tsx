import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeProvider, type EngineState } from '../../bridge';
import { fakeEngine, type Handler } from '../send/fake-engine';
import { ChangePasswordPanel } from './ChangePasswordPanel';
import { ExportWalletPanel } from './ExportWalletPanel';
import { RecoveryPhrasePanel } from './RecoveryPhrasePanel';

const PASSWORD = 'right password';
const WORDS = Array.from({ length: 24 }, (_, i) => `word${String.fromCharCode(97 + (i % 26))}${i}`);

function wrongPassword(): never {
  throw new Error('Wrong password.');
}

function mount(panel: ReactNode, handlers: Record<string, Handler>, state: Partial<EngineState> = {}) {
  const engine = fakeEngine(handlers, { isOpen: true, walletCount: 1, ...state });
  render(<BridgeProvider client={engine.client}>{panel}</BridgeProvider>);
  return engine;
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

let clipboard: string[];

beforeEach(() => {
  clipboard = [];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      writeText: async (text: string) => void clipboard.push(text),
      readText: async () => clipboard.at(-1) ?? '',
    },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('RecoveryPhrasePanel', () => {
  const reveal = (args: Record<string, unknown>) => (args.password === PASSWORD ? WORDS.join(' ') : wrongPassword());

  it('names the active wallet and reveals nothing before the password', async () => {
    mount(<RecoveryPhrasePanel />, { 'engine.revealMnemonic': reveal }, {
      activeWallet: { accountId: 'a', alias: 'Mining', prvKeyDataId: 'k', receiveAddress: null, hasSeed: true, balanceTavi: null },
    });
    expect(screen.getByText(/active wallet — “Mining”/)).toBeTruthy();
    fireEvent.click(button('Reveal recovery phrase'));
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Enter your wallet password'));
    expect(button('Reveal').disabled).toBe(true);
    type('Wallet password', 'nope');
    await act(async () => fireEvent.click(button('Reveal')));
    expect(screen.getByRole('alert').textContent).toBe('Wrong password.');
    expect((screen.getByLabelText('Wallet password') as HTMLInputElement).value).toBe('nope');
    expect(screen.queryByRole('list')).toBeNull();
  });

  it('shows the words numbered in a grid, and Hide forgets them and the password', async () => {
    mount(<RecoveryPhrasePanel />, { 'engine.revealMnemonic': reveal });
    fireEvent.click(button('Reveal recovery phrase'));
    type('Wallet password', PASSWORD);
    await act(async () => fireEvent.click(button('Reveal')));
    const items = within(screen.getByRole('list', { name: 'Recovery phrase' })).getAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual(WORDS.map((word, i) => `${i + 1}. ${word}`));
    expect(screen.getByText('Writing it down is safer')).toBeTruthy();
    fireEvent.click(button('Hide'));
    expect(screen.queryByRole('list')).toBeNull();
    // Focus returns to the button that opens the panel.
    expect(document.activeElement).toBe(button('Reveal recovery phrase'));
    fireEvent.click(button('Reveal recovery phrase'));
    expect((screen.getByLabelText('Wallet password') as HTMLInputElement).value).toBe('');
  });

  it('copies the phrase as one line and empties the clipboard 60 s later, even after the panel is gone', async () => {
    vi.useFakeTimers();
    mount(<RecoveryPhrasePanel />, { 'engine.revealMnemonic': reveal });
    fireEvent.click(button('Reveal recovery phrase'));
    type('Wallet password', PASSWORD);
    await act(async () => fireEvent.click(button('Reveal')));
    await act(async () => fireEvent.click(button('Copy')));
    expect(clipboard).toEqual([WORDS.join(' ')]);
    expect(button('Copied ✓')).toBeTruthy();
    expect(screen.getByText('Copied — clears in ~60s')).toBeTruthy();
    cleanup();
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(clipboard).toEqual([WORDS.join(' '), '']);
  });

  it('folds a revealed phrase after 60 s and when the window is hidden', async () => {
    vi.useFakeTimers();
    mount(<RecoveryPhrasePanel />, { 'engine.revealMnemonic': reveal });
    const revealNow = async () => {
      fireEvent.click(button('Reveal recovery phrase'));
      type('Wallet password', PASSWORD);
      await act(async () => fireEvent.click(button('Reveal')));
      expect(screen.getByRole('list')).toBeTruthy();
    };
    await revealNow();
    await act(async () => vi.advanceTimersByTime(59_000));
    expect(screen.getByRole('list')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1_000));
    expect(screen.queryByRole('list')).toBeNull();
    expect(button('Reveal recovery phrase')).toBeTruthy();

    await revealNow();
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: 'hidden' });
    await act(async () => document.dispatchEvent(new Event('visibilitychange')));
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: 'visible' });
    expect(screen.queryByRole('list')).toBeNull();
  });
});

describe('ChangePasswordPanel', () => {
  const fill = (current: string, next: string, confirmation: string) => {
    type('Current password', current);
    type('New password', next);
    type('Confirm new password', confirmation);
  };

  it.each([
    [1, 'every wallet in this app. Changing it re-encrypts all of them — there is'],
    [3, 'every wallet in this app. Changing it re-encrypts all of them (3 right now) — there is'],
  ])('with %d wallets says how many it re-encrypts', (walletCount, text) => {
    mount(<ChangePasswordPanel />, {}, { walletCount });
    expect(screen.getByText(/One password unlocks/).textContent).toContain(text);
  });

  it.each([
    ['old password', '1234567', '1234567', 'New password must be at least 8 characters.'],
    ['old password', '12345678', '12345670', 'New passwords do not match.'],
    ['old password', 'old password', 'old password', 'New password must be different.'],
  ])('refuses %j → %j locally without asking the engine', (current, next, confirmation, message) => {
    const engine = mount(<ChangePasswordPanel />, {});
    fireEvent.click(button('Change password'));
    fill(current, next, confirmation);
    fireEvent.click(button('Change'));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(engine.calls.some((call) => call.cmd === 'engine.changePassword')).toBe(false);
    expect((screen.getByLabelText('New password') as HTMLInputElement).value).toBe(next);
  });

  it('shows the engine refusal, then changes and shows the done view', async () => {
    let answer: () => void = () => {};
    const engine = mount(<ChangePasswordPanel />, {
      'engine.changePassword': ({ oldPassword }) =>
        oldPassword === PASSWORD ? new Promise<null>((resolve) => (answer = () => resolve(null))) : wrongPassword(),
    });
    fireEvent.click(button('Change password'));
    expect(button('Change').disabled).toBe(true);
    fill('not it', 'new password 1', 'new password 1');
    await act(async () => fireEvent.click(button('Change')));
    expect(screen.getByRole('alert').textContent).toBe('Wrong password.');
    type('Current password', PASSWORD);
    await act(async () => fireEvent.click(button('Change')));
    expect(button('Changing…').disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    await act(async () => answer());
    expect(screen.getByText('Password changed ✓')).toBeTruthy();
    expect(engine.calls.at(-1)).toEqual({
      cmd: 'engine.changePassword',
      args: { oldPassword: PASSWORD, newPassword: 'new password 1' },
    });
    fireEvent.click(button('Done'));
    fireEvent.click(button('Change password'));
    expect((screen.getByLabelText('Current password') as HTMLInputElement).value).toBe('');
  });
});

describe('ExportWalletPanel', () => {
  const BACKUP = 'ab01'.repeat(40);

  it('keeps the password after a refusal, then downloads the backup and shows it', async () => {
    const downloads: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      downloads.push(this.download);
    });
    const blobs: Blob[] = [];
    const createUrl = vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return 'blob:backup';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    mount(<ExportWalletPanel />, {
      'engine.exportWallet': ({ password }) => {
        if (password !== PASSWORD) throw new Error('Could not export wallet (wrong password?).');
        return BACKUP;
      },
    });
    fireEvent.click(button('Export encrypted wallet'));
    type('Wallet password', 'nope');
    await act(async () => fireEvent.click(button('Export')));
    expect(screen.getByRole('alert').textContent).toBe('Could not export wallet (wrong password?).');
    expect((screen.getByLabelText('Wallet password') as HTMLInputElement).value).toBe('nope');
    type('Wallet password', PASSWORD);
    await act(async () => fireEvent.click(button('Export')));
    expect(downloads).toEqual(['tavro-wallet-backup.txt']);
    expect(blobs[0].type).toBe('application/octet-stream');
    expect(await blobs[0].text()).toBe(BACKUP);
    expect(screen.getByText('Saved “tavro-wallet-backup.txt”. If it didn’t download, copy below:')).toBeTruthy();
    expect((screen.getByLabelText('Encrypted wallet backup') as HTMLTextAreaElement).value).toBe(BACKUP);
    await act(async () => fireEvent.click(button('Copy')));
    expect(clipboard).toEqual([BACKUP]);
    fireEvent.click(button('Done'));
    expect(screen.queryByLabelText('Encrypted wallet backup')).toBeNull();
    click.mockRestore();
    createUrl.mockRestore();
    revoke.mockRestore();
  });

  it.each([
    ['names the file the window saved', 'tavro-wallet-backup (1).txt', 'Saved “tavro-wallet-backup (1).txt”. If it didn’t download, copy below:'],
    ['says when the window could not save it', null, 'The file could not be saved. Copy the backup below:'],
  ])('%s', async (_, savedAs, line) => {
    // The window's message handler marks the page as in the desktop window.
    Object.defineProperty(window, 'webkit', { configurable: true, value: { messageHandlers: { tavro: {} } } });
    try {
      const engine = mount(<ExportWalletPanel />, {
        'engine.exportWallet': () => BACKUP,
        download_secret_file: () => {
          if (savedAs === null) throw new Error('Could not save the file.');
          return savedAs;
        },
      });
      fireEvent.click(button('Export encrypted wallet'));
      type('Wallet password', PASSWORD);
      await act(async () => fireEvent.click(button('Export')));
      expect(engine.calls.find((call) => call.cmd === 'download_secret_file')?.args).toEqual({
        fileName: 'tavro-wallet-backup.txt',
        text: BACKUP,
      });
      expect(screen.getByText(line)).toBeTruthy();
      expect((screen.getByLabelText('Encrypted wallet backup') as HTMLTextAreaElement).value).toBe(BACKUP);
    } finally {
      Reflect.deleteProperty(window, 'webkit');
    }
  });
});
