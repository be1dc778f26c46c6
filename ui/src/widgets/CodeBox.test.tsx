import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CodeBox } from './CodeBox';

afterEach(cleanup);

describe('CodeBox', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('copies its text and confirms for 1,500 ms', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    render(<CodeBox value="tavrodev:qq…" label="Receive address" copyable />);
    const button = screen.getByRole('button', { name: 'Copy receive address' });
    await act(async () => button.click());
    expect(writeText).toHaveBeenCalledWith('tavrodev:qq…');
    expect(button.textContent).toBe('Copied ✓');
    await act(async () => vi.advanceTimersByTime(1_499));
    expect(button.textContent).toBe('Copied ✓');
    await act(async () => vi.advanceTimersByTime(1));
    expect(button.textContent).toBe('Copy');
    vi.unstubAllGlobals();
  });

  it('shows no confirmation when the clipboard refuses', async () => {
    vi.stubGlobal('navigator', { clipboard: { writeText: () => Promise.reject(new Error('denied')) } });
    render(<CodeBox value="abc" label="Transaction id" copyable />);
    const button = screen.getByRole('button', { name: 'Copy transaction id' });
    await act(async () => button.click());
    expect(button.textContent).toBe('Copy');
    vi.unstubAllGlobals();
  });
});
