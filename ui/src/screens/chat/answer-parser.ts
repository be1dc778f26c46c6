// Parses answers off the page's thread: one module worker (loaded from the
// app's own origin), one answer at a time, the newest asked first. The worker
// sends an answer's slices as it parses them; a parse that makes no progress
// for PARSE_TIME_LIMIT_MS ends the worker and the answer shows as plain text.
// An answer no longer shown is dropped from the queue, or its parse stopped.
// The slices of recent answers are kept, so showing an answer again costs no
// parse. Where no worker can start (a test's DOM), answers are parsed on the
// page itself.

import type { RootContent } from 'hast';
import { answerSlices } from './answer-slices';
import { answerTree } from './answer-tree';
import type { ParseReply, ParseRequest } from './answer-tree.worker';

export const PARSE_TIME_LIMIT_MS = 3_000;
const KEPT_ANSWERS = 24;

/** An answer's parse so far: the slices to draw, in order, and whether they
 *  are all of it; null when it is shown as plain text. */
export type ParsedAnswer = { slices: RootContent[][]; complete: boolean } | null;

type Listener = (parsed: ParsedAnswer) => void;

interface Job {
  text: string;
  slices: RootContent[][];
  listener: Listener;
}

const kept = new Map<string, ParsedAnswer>();

function keep(text: string, parsed: ParsedAnswer): void {
  kept.delete(text);
  kept.set(text, parsed);
  if (kept.size > KEPT_ANSWERS) kept.delete(kept.keys().next().value!);
}

/** The whole parse of an answer parsed before, if it is still kept. */
export function keptParse(text: string): ParsedAnswer | undefined {
  return kept.get(text);
}

/** Parses on the page's thread, whole (kept like the worker's results). */
export function parseInPage(text: string): ParsedAnswer {
  let parsed: ParsedAnswer;
  try {
    parsed = { slices: answerSlices(answerTree(text)), complete: true };
  } catch {
    parsed = null;
  }
  keep(text, parsed);
  return parsed;
}

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./answer-tree.worker.ts', import.meta.url), { type: 'module', name: 'answers' });
  } catch {
    return null;
  }
}

class WorkerParser {
  private worker: Worker | null = null;
  private readonly queue: Job[] = [];
  private current: { id: number; job: Job; timer: ReturnType<typeof setTimeout> } | null = null;
  private nextId = 1;
  /** The worker could not be started or failed to load: parse in the page. */
  unavailable = typeof Worker === 'undefined';

  parse(text: string, listener: Listener): () => void {
    const job: Job = { text, slices: [], listener };
    this.queue.push(job);
    this.pump();
    return () => this.cancel(job);
  }

  private cancel(job: Job): void {
    const queued = this.queue.indexOf(job);
    if (queued >= 0) this.queue.splice(queued, 1);
    const current = this.current;
    if (current?.job !== job) return;
    clearTimeout(current.timer);
    this.current = null;
    this.worker?.postMessage({ id: current.id, cancel: true } satisfies ParseRequest);
    this.pump();
  }

  private pump(): void {
    if (this.current) return;
    const job = this.queue.pop();
    if (!job) return;
    const known = kept.get(job.text);
    if (known !== undefined || this.unavailable) {
      job.listener(known !== undefined ? known : parseInPage(job.text));
      this.pump();
      return;
    }
    this.worker ??= this.start();
    if (!this.worker) {
      this.queue.push(job);
      this.pump();
      return;
    }
    const id = this.nextId++;
    this.current = { id, job, timer: this.timeLimit(id) };
    this.worker.postMessage({ id, text: job.text } satisfies ParseRequest);
  }

  private timeLimit(id: number): ReturnType<typeof setTimeout> {
    return setTimeout(() => this.finish(id, null, true), PARSE_TIME_LIMIT_MS);
  }

  private start(): Worker | null {
    const worker = startWorker();
    if (!worker) {
      this.unavailable = true;
      return null;
    }
    worker.onmessage = (event: MessageEvent<ParseReply>) => this.reply(event.data);
    // A worker that cannot load (a page whose policy refuses it) leaves the
    // page to parse; the answer in hand is parsed there at once.
    worker.onerror = () => {
      this.unavailable = true;
      this.stopWorker();
      const current = this.current;
      if (!current) return;
      clearTimeout(current.timer);
      this.current = null;
      current.job.listener(parseInPage(current.job.text));
      this.pump();
    };
    return worker;
  }

  private reply(reply: ParseReply): void {
    const current = this.current;
    if (!current || current.id !== reply.id) return;
    if ('slice' in reply) {
      clearTimeout(current.timer);
      current.timer = this.timeLimit(reply.id);
      current.job.slices.push(reply.slice);
      current.job.listener({ slices: [...current.job.slices], complete: false });
      return;
    }
    this.finish(reply.id, 'done' in reply ? { slices: current.job.slices, complete: true } : null, false);
  }

  private stopWorker(): void {
    this.worker?.terminate();
    this.worker = null;
  }

  private finish(id: number, parsed: ParsedAnswer, timedOut: boolean): void {
    const current = this.current;
    if (!current || current.id !== id) return;
    clearTimeout(current.timer);
    this.current = null;
    // A parse past its time: the worker is ended mid-way and a new one
    // takes the next answer.
    if (timedOut) this.stopWorker();
    keep(current.job.text, parsed);
    current.job.listener(parsed);
    this.pump();
  }
}

const parser = new WorkerParser();

/** Whether answers are parsed on the page's own thread. */
export function parsesInPage(): boolean {
  return parser.unavailable;
}

/** Parses `text` in the worker, telling `listener` of each step: the slices
 *  so far, then the whole (null when it failed or took too long: plain text
 *  then). Returns a function that drops the request. */
export function parseAnswer(text: string, listener: Listener): () => void {
  return parser.parse(text, listener);
}
