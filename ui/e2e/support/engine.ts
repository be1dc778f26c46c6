// The journey's own line to the engine, for setting up and reading back what
// the screens do not show: a second bridge connection opened from inside the
// page (same origin and token as the page's own).

import type { Page } from '@playwright/test';
import type { ArgsOf, CommandName, EngineState, ResultOf } from '../../src/bridge';

export async function engineCall<C extends CommandName>(page: Page, cmd: C, args?: ArgsOf<C>): Promise<ResultOf<C>> {
  return page.evaluate(
    ([cmd, args]) =>
      new Promise((resolve, reject) => {
        const token = new URLSearchParams(location.search).get('token') ?? '';
        const socket = new WebSocket(`ws://${location.host}/bridge?token=${encodeURIComponent(token)}`);
        socket.onopen = () => socket.send(JSON.stringify({ id: 1, cmd, args: args ?? {} }));
        socket.onerror = () => reject(new Error('bridge connection failed'));
        socket.onmessage = (event) => {
          const message = JSON.parse(String(event.data));
          if (message.id !== 1) return;
          socket.close();
          if (message.ok) resolve(message.result);
          else reject(new Error(`${cmd}: ${message.error}`));
        };
      }),
    [cmd, args] as const,
  ) as Promise<ResultOf<C>>;
}

export function engineState(page: Page): Promise<EngineState> {
  return engineCall(page, 'engine.getState');
}
