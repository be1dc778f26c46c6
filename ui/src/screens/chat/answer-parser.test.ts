import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A worker that answers only when told to, and remembers being ended.
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  received: { id: number; text: string }[] = [];
  ended = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: { id: number; text: string }) {
    this.received.push(request);
  }
  terminate() {
    this.ended = true;
  }
  answer(tree: unknown) {
    const { id } = this.received.at(-1)!;
    this.onmessage?.({ data: { id, tree } } as MessageEvent);
  }
}

async function freshParser() {
  vi.resetModules();
  return import('./answer-parser');
}

describe('parsing answers in a worker', () => {
  beforeEach(() => {
    FakeWorker.made = [];
    vi.useFakeTimers();
    vi.stubGlobal('Worker', FakeWorker);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('takes the tree from the worker and keeps it for the next time', async () => {
    const parser = await freshParser();
    expect(parser.parsesInPage()).toBe(false);
    const tree = { type: 'root', children: [] };
    const parsed = parser.parseAnswer('# hello');
    FakeWorker.made[0].answer(tree);
    await expect(parsed).resolves.toEqual(tree);
    expect(parser.keptParse('# hello')).toEqual(tree);
    await expect(parser.parseAnswer('# hello')).resolves.toEqual(tree);
    expect(FakeWorker.made[0].received).toHaveLength(1);
  });

  it('ends a parse past its time: plain text, and a new worker for the next answer', async () => {
    const parser = await freshParser();
    const settled = vi.fn();
    void parser.parseAnswer('- '.repeat(3_200)).then(settled);
    const next = parser.parseAnswer('next');
    await vi.advanceTimersByTimeAsync(parser.PARSE_TIME_LIMIT_MS - 1);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toHaveBeenCalledWith(null);
    expect(FakeWorker.made[0].ended).toBe(true);

    expect(FakeWorker.made).toHaveLength(2);
    expect(FakeWorker.made[1].received.map((r) => r.text)).toEqual(['next']);
    FakeWorker.made[1].answer({ type: 'root', children: [] });
    await expect(next).resolves.toEqual({ type: 'root', children: [] });
  });

  it('parses in the page when the worker cannot load', async () => {
    const parser = await freshParser();
    const parsed = parser.parseAnswer('**bold**');
    FakeWorker.made[0].onerror?.(new Event('error'));
    const tree = await parsed;
    expect(JSON.stringify(tree)).toContain('"tagName":"strong"');
    expect(parser.parsesInPage()).toBe(true);
    expect(FakeWorker.made[0].ended).toBe(true);
  });
});
