// The page's end of the bridge: numbers requests, matches answers to them and
// keeps the latest engine state snapshot pushed by the native side.

import type { ArgsOf, CommandName, NoArgCommand, ResultOf } from './commands';
import { NO_ANSWER_IN_TIME, timeLimitOf } from './call-time-limits';
import { INITIAL_ENGINE_STATE, type EngineState } from './engine-state';
import { BridgeError } from './errors';

/** Carries request texts to the native side. An answer may come back as the
 *  resolved value (the window's message handler) or later through
 *  `BridgeClient.receive` (the development server's WebSocket). */
export interface Transport {
  send(text: string): Promise<string | undefined>;
}

type Pending = { resolve: (value: unknown) => void; reject: (error: BridgeError) => void };

/** The arguments of `cmd`: optional when every member is. */
export type CallArgs<C extends CommandName> = C extends NoArgCommand ? [args?: ArgsOf<C>] : [args: ArgsOf<C>];
type StateListener = (state: EngineState) => void;

export class BridgeClient {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Set<StateListener>();
  private latest: EngineState | undefined;

  constructor(private readonly transport: Transport) {}

  /** Sends `cmd` with its arguments; resolves with the answer's result,
   *  rejects with a `BridgeError` carrying the answer's message unchanged and
   *  its kind, or with kind "timeout" once the command's time limit
   *  (call-time-limits.ts) passes without an answer. A late answer is
   *  dropped. */
  call<C extends CommandName>(cmd: C, ...[args]: CallArgs<C>): Promise<ResultOf<C>> {
    const id = this.nextId++;
    const answer = new Promise<ResultOf<C>>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    });
    const limit = timeLimitOf(cmd);
    if (limit !== null) {
      const timer = setTimeout(() => this.settle(id, undefined, new BridgeError(NO_ANSWER_IN_TIME, 'timeout')), limit);
      const stop = () => clearTimeout(timer);
      answer.then(stop, stop);
    }
    this.transport.send(JSON.stringify({ id, cmd, args: args ?? {} })).then(
      (reply) => {
        if (reply !== undefined) this.receive(reply);
      },
      (error: unknown) => this.settle(id, undefined, errorFrom(error)),
    );
    return answer;
  }

  /** Takes one text from the native side: an answer or a state push. Texts
   *  that are neither are dropped. */
  receive(text: string): void {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      return;
    }
    if (!isObject(message)) return;
    if (message.event === 'state' && isObject(message.state)) {
      // A member the native side left out keeps its initial value, so screens
      // never read undefined from a typed field.
      this.latest = { ...INITIAL_ENGINE_STATE, ...(message.state as Partial<EngineState>) };
      for (const listener of [...this.listeners]) listener(this.latest);
      return;
    }
    if (typeof message.id !== 'number') return;
    if (message.ok === true) {
      this.settle(message.id, message.result ?? null);
    } else {
      const text = typeof message.error === 'string' ? message.error : '';
      this.settle(message.id, undefined, new BridgeError(text, message.kind));
    }
  }

  /** Rejects every request still waiting, e.g. when the connection is lost. */
  failAll(message: string): void {
    for (const id of [...this.pending.keys()]) this.settle(id, undefined, new BridgeError(message));
  }

  /** The latest state snapshot, or undefined before the first push. */
  get state(): EngineState | undefined {
    return this.latest;
  }

  subscribe(listener: StateListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private settle(id: number, result: unknown, error?: BridgeError): void {
    const waiting = this.pending.get(id);
    if (!waiting) return;
    this.pending.delete(id);
    if (error) waiting.reject(error);
    else waiting.resolve(result);
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function errorFrom(value: unknown): BridgeError {
  if (value instanceof BridgeError) return value;
  if (value instanceof Error) return new BridgeError(value.message);
  return new BridgeError(typeof value === 'string' ? value : '');
}
