import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SECRET_CLIPBOARD_MS, copySecretText, copyText } from './clipboard';
import { downloadTextFile } from './download';
import { FileTooLargeError, readTextFile } from './read-file';

function fakeClipboard(fail = false) {
  const writes: string[] = [];
  const clipboard = {
    writeText: vi.fn(async (text: string) => {
      if (fail) throw new Error('denied');
      writes.push(text);
    }),
  } as unknown as Clipboard;
  return { clipboard, writes };
}

describe('clipboard', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clears a copied secret 60 s later, not before', async () => {
    const { clipboard, writes } = fakeClipboard();
    expect(await copySecretText('alpha beta', clipboard)).toBe(true);
    await vi.advanceTimersByTimeAsync(SECRET_CLIPBOARD_MS - 1);
    expect(writes).toEqual(['alpha beta']);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toEqual(['alpha beta', '']);
  });

  it('reports a refused write as false and schedules no clearing', async () => {
    const { clipboard } = fakeClipboard(true);
    expect(await copySecretText('alpha', clipboard)).toBe(false);
    expect(await copyText('alpha', undefined)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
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
