import { act, cleanup, render, waitFor } from '@testing-library/react';
import type { RootContent } from 'hast';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A worker that answers the latest request only when told to.
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  received: { id: number; text?: string }[] = [];
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: { id: number; text?: string }) {
    this.received.push(request);
  }
  terminate() {}
  reply(data: object) {
    act(() => this.onmessage?.({ data: { id: this.received.at(-1)!.id, ...data } } as MessageEvent));
  }
}

const heading = (text: string): RootContent[] => [
  { type: 'element', tagName: 'h2', properties: {}, children: [{ type: 'text', value: text }] },
];

describe('a long answer formatted as the worker sends it', () => {
  beforeEach(() => {
    FakeWorker.made = [];
    vi.stubGlobal('Worker', FakeWorker);
    vi.resetModules();
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('waits without a flicker, shows its start as text when slow, then each slice, then no longer busy', async () => {
    const { AnswerMarkdown } = await import('./AnswerMarkdown');
    const text = `## First\n\n${'word '.repeat(1_000)}\n\n## Second`;
    const root = render(<AnswerMarkdown text={text} />).container;
    const answer = () => root.querySelector('.md')!;
    expect(answer().getAttribute('aria-busy')).toBe('true');
    expect(answer().textContent).toBe('…');
    expect(FakeWorker.made[0].received).toEqual([{ id: 1, text }]);

    await waitFor(() => expect(root.querySelector('.md-plain')?.textContent).toMatch(/^## First\n\nword word/));
    const worker = FakeWorker.made[0];
    worker.reply({ slice: heading('First') });
    expect(root.querySelector('.md-plain')).toBeNull();
    expect([...root.querySelectorAll('h2')].map((h) => h.textContent)).toEqual(['First']);
    worker.reply({ slice: heading('Second') });
    await waitFor(() => expect([...root.querySelectorAll('h2')].map((h) => h.textContent)).toEqual(['First', 'Second']));
    expect(answer().getAttribute('aria-busy')).toBe('true');
    worker.reply({ done: true });
    expect(answer().getAttribute('aria-busy')).toBe('false');
    expect(answer().textContent).toBe('FirstSecond');
  });
});
