// Parses answers off the page's thread: one module worker (loaded from the
// app's own origin), one answer at a time, each within PARSE_TIME_LIMIT_MS —
// a parse that runs longer ends the worker and the answer shows as plain
// text. Trees of recent answers are kept, so showing an answer again costs
// no parse. Where no worker can start (a test's DOM), answers are parsed on
// the page itself.

import type { Root } from 'hast';
import { answerTree } from './answer-tree';
import type { ParseReply, ParseRequest } from './answer-tree.worker';

export const PARSE_TIME_LIMIT_MS = 3_000;
const KEPT_TREES = 24;

/** A parsed answer: its tree, or null when it is shown as plain text. */
export type ParsedAnswer = Root | null;

interface Job {
  text: string;
  done: (parsed: ParsedAnswer) => void;
}

const kept = new Map<string, ParsedAnswer>();

function keep(text: string, parsed: ParsedAnswer): void {
  kept.delete(text);
  kept.set(text, parsed);
  if (kept.size > KEPT_TREES) kept.delete(kept.keys().next().value!);
}

/** The tree of an answer parsed before, if it is still kept. */
export function keptParse(text: string): ParsedAnswer | undefined {
  return kept.get(text);
}

/** Parses on the page's thread (kept like the worker's results). */
export function parseInPage(text: string): ParsedAnswer {
  let parsed: ParsedAnswer;
  try {
    parsed = answerTree(text);
  } catch {
    parsed = null;
  }
  keep(text, parsed);
  return parsed;
}

/** The tree of the first part of an answer, parsed on the page and not
 *  kept; null when it fails. */
export function previewTree(part: string): Root | null {
  try {
    return answerTree(part);
  } catch {
    return null;
  }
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

  parse(text: string): Promise<ParsedAnswer> {
    return new Promise((done) => {
      this.queue.push({ text, done });
      this.pump();
    });
  }

  private pump(): void {
    if (this.current) return;
    const job = this.queue.shift();
    if (!job) return;
    const known = kept.get(job.text);
    if (known !== undefined || this.unavailable) {
      job.done(known !== undefined ? known : parseInPage(job.text));
      this.pump();
      return;
    }
    this.worker ??= this.start();
    if (!this.worker) {
      this.queue.unshift(job);
      this.pump();
      return;
    }
    const id = this.nextId++;
    const timer = setTimeout(() => this.finish(id, null, true), PARSE_TIME_LIMIT_MS);
    this.current = { id, job, timer };
    this.worker.postMessage({ id, text: job.text } satisfies ParseRequest);
  }

  private start(): Worker | null {
    const worker = startWorker();
    if (!worker) {
      this.unavailable = true;
      return null;
    }
    worker.onmessage = (event: MessageEvent<ParseReply>) => {
      const reply = event.data;
      this.finish(reply.id, 'tree' in reply ? reply.tree : null, false);
    };
    // A worker that cannot load (a page whose policy refuses it) leaves the
    // page to parse; the answer in hand is parsed there at once.
    worker.onerror = () => {
      this.unavailable = true;
      this.stopWorker();
      const current = this.current;
      if (!current) return;
      clearTimeout(current.timer);
      this.current = null;
      current.job.done(parseInPage(current.job.text));
      this.pump();
    };
    return worker;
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
    current.job.done(parsed);
    this.pump();
  }
}

const parser = new WorkerParser();

/** Whether answers are parsed on the page's own thread. */
export function parsesInPage(): boolean {
  return parser.unavailable;
}

/** The answer's tree, from the worker; null when it took too long or
 *  failed (plain text then). */
export function parseAnswer(text: string): Promise<ParsedAnswer> {
  return parser.parse(text);
}
