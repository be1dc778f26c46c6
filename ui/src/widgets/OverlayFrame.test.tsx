import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OverlayFrame } from './OverlayFrame';

afterEach(cleanup);

function Frame({ onClose = () => {} }: { onClose?: () => void }) {
  return (
    <OverlayFrame title="Send" onClose={onClose} size="lg">
      <input aria-label="Address" />
      <button type="button">Review</button>
    </OverlayFrame>
  );
}

describe('OverlayFrame', () => {
  it('is a modal dialog labelled by its title, with a close button', () => {
    render(<Frame />);
    const dialog = screen.getByRole('dialog', { name: 'Send' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.className).toContain('overlay-lg');
    expect(screen.getByRole('heading', { name: 'Send' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Close' }).textContent).toBe('✕');
  });

  it.each([
    ['the close button', () => screen.getByRole('button', { name: 'Close' }).click()],
    ['Escape anywhere in the window', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a press on the backdrop', () => fireEvent.mouseDown(screen.getByRole('dialog').parentElement!)],
  ])('closes on %s', (_label, action) => {
    const onClose = vi.fn();
    render(<Frame onClose={onClose} />);
    act(action);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stays open on presses inside the panel and on other keys', () => {
    const onClose = vi.fn();
    render(<Frame onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.mouseDown(screen.getByLabelText('Address'));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('takes focus when nothing has it and keeps Tab inside the panel', () => {
    render(<Frame />);
    const dialog = screen.getByRole('dialog');
    expect(document.activeElement).toBe(dialog);
    const close = screen.getByRole('button', { name: 'Close' });
    const review = screen.getByRole('button', { name: 'Review' });
    review.focus();
    fireEvent.keyDown(review, { key: 'Tab' });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(review);
  });

  it('takes focus from the opener, keeps Tab inside, and gives focus back to the opener when it closes', () => {
    function Host() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Open
          </button>
          {open && <Frame onClose={() => setOpen(false)} />}
        </>
      );
    }
    render(<Host />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    act(() => opener.click());
    const dialog = screen.getByRole('dialog');
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    screen.getByRole('button', { name: 'Review' }).focus();
    act(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('leaves focus on a field inside that took it as the frame opened', () => {
    render(
      <OverlayFrame title="Unlock" onClose={() => {}}>
        <input aria-label="Password" autoFocus />
      </OverlayFrame>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText('Password'));
  });

  it('gives focus back to the opener also when a field inside took it', () => {
    function Host() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Open
          </button>
          {open && (
            <OverlayFrame title="Send" onClose={() => setOpen(false)}>
              <input aria-label="Destination" autoFocus />
            </OverlayFrame>
          )}
        </>
      );
    }
    render(<Host />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    act(() => opener.click());
    expect(document.activeElement).toBe(screen.getByLabelText('Destination'));
    act(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(document.activeElement).toBe(opener);
  });
});
