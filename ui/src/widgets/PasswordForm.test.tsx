import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import { PasswordForm } from './PasswordForm';

afterEach(cleanup);

function type(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

const submitButton = () => screen.getByRole('button', { name: /Create wallet|Working…/ }) as HTMLButtonElement;

describe('PasswordForm', () => {
  it('ties the warning and the mismatch to their fields and enables submit only when both hold', () => {
    render(<PasswordForm onSubmit={vi.fn()} onCancel={vi.fn()} />);
    expect(screen.getByRole('heading', { name: 'Set a password' })).toBeTruthy();
    type('Password (min. 8 characters)', 'abcdefg');
    const password = screen.getByLabelText('Password (min. 8 characters)');
    expect(document.getElementById(password.getAttribute('aria-describedby')!)?.textContent).toBe(
      'Use at least 8 characters.',
    );
    expect(submitButton().disabled).toBe(true);
    type('Password (min. 8 characters)', 'abcdefgh');
    type('Confirm password', 'abcdefgX');
    const confirmation = screen.getByLabelText('Confirm password');
    expect(confirmation.getAttribute('aria-invalid')).toBe('true');
    expect(document.getElementById(confirmation.getAttribute('aria-describedby')!)?.textContent).toBe(
      'Passwords do not match.',
    );
    expect(submitButton().disabled).toBe(true);
    type('Confirm password', 'abcdefgh');
    expect(submitButton().disabled).toBe(false);
  });

  it("stays disabled while the caller's condition is unmet", () => {
    render(<PasswordForm disabled onSubmit={vi.fn()} onCancel={vi.fn()} />);
    type('Password (min. 8 characters)', 'abcdefgh');
    type('Confirm password', 'abcdefgh');
    expect(submitButton().disabled).toBe(true);
  });

  it('submits once on a double click, shows "Working…", then the failure message, and keeps what was typed', async () => {
    let fail: (error: unknown) => void = () => {};
    const onSubmit = vi.fn(() => new Promise<void>((_resolve, reject) => (fail = reject)));
    render(<PasswordForm onSubmit={onSubmit} onCancel={vi.fn()} />);
    type('Password (min. 8 characters)', 'abcdefgh');
    type('Confirm password', 'abcdefgh');
    act(() => {
      fireEvent.click(submitButton());
      fireEvent.click(submitButton());
    });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(onSubmit).toHaveBeenCalledWith('abcdefgh');
    expect(submitButton().textContent).toBe('Working…');
    await act(async () => fail(new BridgeError('A wallet file already exists.', 'invalid_input')));
    expect(screen.getByRole('alert').textContent).toBe('A wallet file already exists.');
    expect(submitButton().textContent).toBe('Create wallet');
    expect((screen.getByLabelText('Confirm password') as HTMLInputElement).value).toBe('abcdefgh');
  });

  it('falls back to "Something went wrong." and submits by Enter', async () => {
    const onSubmit = vi.fn(() => Promise.reject(new BridgeError('')));
    render(<PasswordForm onSubmit={onSubmit} onCancel={vi.fn()} />);
    type('Password (min. 8 characters)', 'abcdefgh');
    type('Confirm password', 'abcdefgh');
    await act(async () => {
      fireEvent.submit(screen.getByLabelText('Confirm password').closest('form')!);
    });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('alert').textContent).toBe('Something went wrong.');
  });
});
