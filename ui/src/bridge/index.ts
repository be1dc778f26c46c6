// What screens use of the bridge: `useBridge` for typed calls
// (`bridge.call('engine.open', { password })`), `useEngineState` for the
// state snapshot, `invokeHost` for the host's own commands.

import { createContext, createElement, useContext, useSyncExternalStore, type ReactNode } from 'react';
import { BridgeClient, type CallArgs } from './client';
import type { HostCommand, ResultOf } from './commands';
import { INITIAL_ENGINE_STATE, type EngineState } from './engine-state';
import { connectBridge } from './transports';

export * from './commands';
export { INITIAL_ENGINE_STATE } from './engine-state';
export { BridgeError, ERROR_KINDS, errorText, type ErrorKind } from './errors';
export { BridgeClient, type CallArgs } from './client';

let defaultClient: BridgeClient | undefined;

/** The page's one connection to the native side, made on first use. */
export function defaultBridge(): BridgeClient {
  defaultClient ??= connectBridge(window);
  return defaultClient;
}

/** Calls a host command (`save_escrow_cert`, `copy_secret`,
 *  `download_secret_file`) and passes its result or failure on unchanged. */
export function invokeHost<C extends HostCommand>(
  command: C,
  args: CallArgs<C>[0],
  client: BridgeClient = defaultBridge(),
): Promise<ResultOf<C>> {
  return client.call(command, ...([args] as CallArgs<C>));
}

const BridgeContext = createContext<BridgeClient | null>(null);

/** Makes `client` the bridge of everything below; without it screens use the
 *  page's default connection. */
export function BridgeProvider({ client, children }: { client: BridgeClient; children: ReactNode }) {
  return createElement(BridgeContext.Provider, { value: client }, children);
}

/** The bridge of the calling screen, for typed command calls. */
export function useBridge(): BridgeClient {
  return useContext(BridgeContext) ?? defaultBridge();
}

/** The latest engine state; the calling screen redraws on every push. Before
 *  the first push it reads as a locked engine that has not started. */
export function useEngineState(): EngineState {
  const client = useBridge();
  return useSyncExternalStore(
    (onChange) => client.subscribe(onChange),
    () => client.state ?? INITIAL_ENGINE_STATE,
  );
}
