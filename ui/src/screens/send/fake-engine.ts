// A bridge whose engine is a table of handlers, for screen tests without a
// native side. Every call is recorded; a handler that throws answers with an
// error carrying that message, and its kind when it has one (a BridgeError).

import { BridgeClient, INITIAL_ENGINE_STATE, type EngineState } from '../../bridge';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeEngine {
  client: BridgeClient;
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Pushes a snapshot: the initial state with `state` over it. */
  push(state: Partial<EngineState>): void;
}

export function fakeEngine(handlers: Record<string, Handler>, state: Partial<EngineState> = {}): FakeEngine {
  const calls: FakeEngine['calls'] = [];
  const client = new BridgeClient({
    send: async (text) => {
      const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      try {
        if (!handler) throw new Error(`unknown command: ${cmd}`);
        const result = await handler(args);
        return JSON.stringify({ id, ok: true, result: result ?? null });
      } catch (error) {
        const kind = (error as { kind?: string }).kind ?? 'internal';
        return JSON.stringify({ id, ok: false, error: (error as Error).message, kind });
      }
    },
  });
  const push = (next: Partial<EngineState>) =>
    client.receive(JSON.stringify({ event: 'state', state: { ...INITIAL_ENGINE_STATE, ...next } }));
  push(state);
  return { client, calls, push };
}
