import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ParsedAnswer } from './answer-parser';
import type { ParseRequest } from './answer-tree.worker';

// A worker that answers only when told to, and remembers being ended.
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  received: ParseRequest[] = [];
  ended = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: ParseRequest) {
    this.received.push(request);
  }
  terminate() {
    this.ended = true;
  }
  /** The texts asked for, in order. */
  get texts() {
    return this.received.flatMap((request) => ('text' in request ? [request.text] : []));
  }
  reply(data: object) {
    const { id } = this.received.filter((request) => 'text' in request).at(-1)!;
    this.onmessage?.({ data: { id, ...data } } as MessageEvent);
  }
}

const slice = (text: string) => [{ type: 'text' as const, value: text }];

async function freshParser() {
  vi.resetModules();
  return import('./answer-parser');
}

/** Every step the parser told of, for one answer. */
function steps(): { seen: ParsedAnswer[]; listener: (parsed: ParsedAnswer) => void } {
  const seen: ParsedAnswer[] = [];
  return { seen, listener: (parsed) => seen.push(parsed) };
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

  it('passes on the slices as they come, then keeps the whole for the next time', async () => {
    const parser = await freshParser();
    expect(parser.parsesInPage()).toBe(false);
    const first = steps();
    parser.parseAnswer('# hello', first.listener);
    const worker = FakeWorker.made[0];
    worker.reply({ slice: slice('a') });
    worker.reply({ slice: slice('b') });
    worker.reply({ done: true });
    expect(first.seen).toEqual([
      { slices: [slice('a')], complete: false },
      { slices: [slice('a'), slice('b')], complete: false },
      { slices: [slice('a'), slice('b')], complete: true },
    ]);
    expect(parser.keptParse('# hello')).toEqual(first.seen[2]);
    const again = steps();
    parser.parseAnswer('# hello', again.listener);
    expect(again.seen).toEqual([first.seen[2]]);
    expect(worker.texts).toEqual(['# hello']);
  });

  it('ends a parse that makes no progress in time: plain text, and a new worker for the next answer', async () => {
    const parser = await freshParser();
    parser.parseAnswer('first', steps().listener);
    const slow = steps();
    parser.parseAnswer('- '.repeat(3_200), slow.listener);
    parser.parseAnswer('next', steps().listener);
    // Of those waiting, the newest is asked first.
    const worker = FakeWorker.made[0];
    worker.reply({ done: true });
    worker.reply({ done: true });
    expect(worker.texts).toEqual(['first', 'next', '- '.repeat(3_200)]);
    // A slice starts the clock again.
    await vi.advanceTimersByTimeAsync(parser.PARSE_TIME_LIMIT_MS - 1);
    worker.reply({ slice: slice('a') });
    await vi.advanceTimersByTimeAsync(parser.PARSE_TIME_LIMIT_MS - 1);
    expect(slow.seen).toEqual([{ slices: [slice('a')], complete: false }]);
    await vi.advanceTimersByTimeAsync(1);
    expect(slow.seen.at(-1)).toBeNull();
    expect(worker.ended).toBe(true);

    const later = steps();
    parser.parseAnswer('later', later.listener);
    expect(FakeWorker.made).toHaveLength(2);
    expect(FakeWorker.made[1].texts).toEqual(['later']);
  });

  it('drops an answer no longer shown: never asked when queued, stopped in the worker when in hand', async () => {
    const parser = await freshParser();
    const first = steps();
    const dropCurrent = parser.parseAnswer('first', first.listener);
    const dropQueued = parser.parseAnswer('second', steps().listener);
    parser.parseAnswer('third', steps().listener);
    const worker = FakeWorker.made[0];
    dropQueued();
    dropCurrent();
    // A late reply for the dropped parse is not passed on.
    worker.onmessage?.({ data: { id: 1, slice: slice('late') } } as MessageEvent);
    expect(first.seen).toEqual([]);
    expect(worker.received).toEqual([{ id: 1, text: 'first' }, { id: 1, cancel: true }, { id: 2, text: 'third' }]);
  });

  it('parses in the page when the worker cannot load', async () => {
    const parser = await freshParser();
    const parsed = steps();
    parser.parseAnswer('**bold**', parsed.listener);
    FakeWorker.made[0].onerror?.(new Event('error'));
    expect(JSON.stringify(parsed.seen)).toContain('"tagName":"strong"');
    expect(parsed.seen[0]?.complete).toBe(true);
    expect(parser.parsesInPage()).toBe(true);
    expect(FakeWorker.made[0].ended).toBe(true);
  });
});
