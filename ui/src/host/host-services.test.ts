import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeClient } from '../bridge/client';
import { SECRET_CLIPBOARD_MS, copySecretText, copyText, secretClipboard } from './clipboard';
import { downloadTextFile } from './download';
import { FileTooLargeError, readTextFile } from './read-file';

/** A clipboard holding one text; `fail` refuses every write. */
function fakeClipboard(fail = false) {
  const board = { text: 'before', writes: [] as string[] };
  const clipboard = {
    writeText: vi.fn(async (text: string) => {
      if (fail) throw new Error('denied');
      board.text = text;
      board.writes.push(text);
    }),
    readText: vi.fn(async () => board.text),
  } as unknown as Clipboard;
  return { clipboard, board };
}

describe('the browser secret clipboard', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clears a copied secret after its lifetime, not before', async () => {
    const { clipboard, board } = fakeClipboard();
    const secrets = secretClipboard(() => clipboard);
    expect(await secrets.copy('alpha beta')).toBe(true);
    await vi.advanceTimersByTimeAsync(SECRET_CLIPBOARD_MS - 1);
    expect(board.text).toBe('alpha beta');
    await vi.advanceTimersByTimeAsync(1);
    expect(board.writes).toEqual(['alpha beta', '']);
  });

  it('never wipes what was copied after the secret', async () => {
    const { clipboard, board } = fakeClipboard();
    const secrets = secretClipboard(() => clipboard);
    await secrets.copy('alpha beta');
    board.text = 'the user copied this';
    await vi.advanceTimersByTimeAsync(SECRET_CLIPBOARD_MS);
    await secrets.clear();
    expect(board.text).toBe('the user copied this');
  });

  it('lets a later copy win, with its own lifetime', async () => {
    const { clipboard, board } = fakeClipboard();
    const secrets = secretClipboard(() => clipboard);
    await secrets.copy('first');
    await vi.advanceTimersByTimeAsync(500);
    await secrets.copy('second');
    await vi.advanceTimersByTimeAsync(SECRET_CLIPBOARD_MS - 500);
    expect(board.text).toBe('second');
    await vi.advanceTimersByTimeAsync(500);
    expect(board.text).toBe('');
    expect(board.writes).toEqual(['first', 'second', '']);
  });

  it('clears on request (the lock) while the secret is still there', async () => {
    const { clipboard, board } = fakeClipboard();
    const secrets = secretClipboard(() => clipboard);
    await secrets.copy('alpha');
    await secrets.clear();
    expect(board.text).toBe('');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('copies nothing for empty text or a refused write, and schedules no clearing', async () => {
    const { clipboard, board } = fakeClipboard();
    expect(await secretClipboard(() => clipboard).copy('')).toBe(false);
    expect(board.writes).toEqual([]);
    expect(await secretClipboard(() => fakeClipboard(true).clipboard).copy('alpha')).toBe(false);
    expect(await copyText('alpha', undefined)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('copySecretText in the window', () => {
  it('hands the secret to the host and reports its refusal as not copied', async () => {
    const sent: unknown[] = [];
    let answer: () => Promise<string> = async () => JSON.stringify({ id: 1, ok: true, result: true });
    const bridge = new BridgeClient({
      send: async (text) => {
        sent.push(JSON.parse(text));
        return answer();
      },
    });
    expect(await copySecretText('alpha beta', bridge, true)).toBe(true);
    expect(sent).toEqual([{ id: 1, cmd: 'copy_secret', args: { text: 'alpha beta' } }]);
    answer = async () => JSON.stringify({ id: 2, ok: false, error: 'That text is too long to copy.' });
    expect(await copySecretText('x'.repeat(20_000), bridge, true)).toBe(false);
  });
});

describe('downloadTextFile', () => {
  it('downloads the text under the file name and releases the link a second later', async () => {
    vi.useFakeTimers();
    const created: Blob[] = [];
    const revoked: string[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      created.push(blob as Blob);
      return 'blob:tavro/1';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
    const clicked: { download: string; href: string }[] = [];
    const click = vi
      .spyOn(HTMLAnchorElement.prototype, 'click')
      .mockImplementation(function (this: HTMLAnchorElement) {
        clicked.push({ download: this.download, href: this.href });
      });
    downloadTextFile('tavro-recovery-phrase.txt', 'one two\r\n');
    expect(clicked).toEqual([{ download: 'tavro-recovery-phrase.txt', href: 'blob:tavro/1' }]);
    expect(await created[0].text()).toBe('one two\r\n');
    expect(document.querySelectorAll('a').length).toBe(0);
    vi.advanceTimersByTime(999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(['blob:tavro/1']);
    click.mockRestore();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });
});

describe('readTextFile', () => {
  it('reads a small file and refuses one above the limit', async () => {
    await expect(readTextFile(new Blob(['abc']), 3)).resolves.toBe('abc');
    await expect(readTextFile(new Blob(['abcd']), 3)).rejects.toBeInstanceOf(FileTooLargeError);
  });
});
