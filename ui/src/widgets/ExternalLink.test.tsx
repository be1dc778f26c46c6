import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { openLinkQuestion } from '../host/outside-link';
import { AnswerMarkdown } from '../screens/chat/AnswerMarkdown';

afterEach(cleanup);

describe('the question before a link leaves the app', () => {
  it.each([
    ['https://example.org/a/b?c=d', 'Open https://example.org/… in your browser?'],
    ['https://example.org', 'Open https://example.org/ in your browser?'],
    ['http://127.0.0.1:8080/tx/ab', 'Open http://127.0.0.1:8080/… in your browser?'],
    // The name before "@" is not the host the browser goes to.
    ['https://wallet.tavro.network@evil.example/x', 'Open https://evil.example/… in your browser?'],
    // A look-alike of "apple.com" with a Cyrillic "а" shows its ASCII form.
    ['https://\u0430pple.com/login', 'Open https://xn--pple-43d.com/… in your browser?'],
  ])('%s', (url, question) => {
    expect(openLinkQuestion(url)).toBe(question);
  });
});

describe('a link in an answer', () => {
  function linkIn(answer: string) {
    render(<AnswerMarkdown text={answer} />);
    return screen.getByRole('link');
  }

  it('opens nothing until the user confirms, and Cancel leaves it closed', () => {
    const link = linkIn('[the docs](https://docs.example.org/guide)');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    act(() => void link.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    const dialog = screen.getByRole('dialog', { name: 'Open link' });
    expect(dialog.textContent).toContain('Open https://docs.example.org/… in your browser?');
    const open = screen.getByRole('link', { name: 'Open' });
    expect(open.getAttribute('href')).toBe('https://docs.example.org/guide');
    expect(open.getAttribute('target')).toBe('_blank');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks for a middle click too', () => {
    const link = linkIn('<https://example.org/x>');
    const middle = new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 });
    act(() => void link.dispatchEvent(middle));
    expect(middle.defaultPrevented).toBe(true);
    expect(screen.getByRole('dialog', { name: 'Open link' })).toBeTruthy();
  });

  it('keeps a 10,000-character address whole in its own box and the question short', () => {
    const long = `https://example.org/${'a'.repeat(10_000)}`;
    fireEvent.click(linkIn(`[long](${long})`));
    expect(screen.getByText('Open https://example.org/… in your browser?')).toBeTruthy();
    const whole = screen.getByLabelText('Whole address');
    expect(whole.textContent).toBe(long);
    expect(whole.className).toBe('link-confirm-address');
  });

  it.each([['[a](javascript:alert(1))'], ['[a](file:///etc/passwd)'], ['[a](data:text/html,x)']])(
    'shows %s as text that asks nothing',
    (answer) => {
      render(<AnswerMarkdown text={answer} />);
      expect(screen.queryByRole('link')).toBeNull();
      fireEvent.click(screen.getByText('a'));
      expect(screen.queryByRole('dialog')).toBeNull();
    },
  );
});
