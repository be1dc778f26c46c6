// What screens use of the bridge: `invokeHost` for the host's own commands,
// `engineCall` for engine operations, `watchEngine` for the state snapshot.

import { createContext, createElement, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { BridgeClient } from './client';
import type { EngineState } from './engine-state';
import { connectBridge } from './transports';

export type { EngineState } from './engine-state';
export { BridgeClient } from './client';

let defaultClient: BridgeClient | undefined;

/** The page's one connection to the native side, made on first use. */
export function defaultBridge(): BridgeClient {
  defaultClient ??= connectBridge(window);
  return defaultClient;
}

/** Calls a host command (only `save_escrow_cert` is granted) and passes its
 *  result or failure on unchanged. */
export function invokeHost(
  command: string,
  args: Record<string, unknown> = {},
  client: BridgeClient = defaultBridge(),
): Promise<unknown> {
  return client.call(command, args);
}

/** Calls the engine operation `op` (e.g. "init", "exists"). */
export function engineCall(
  op: string,
  args: Record<string, unknown> = {},
  client: BridgeClient = defaultBridge(),
): Promise<unknown> {
  return client.call(`engine.${op}`, args);
}

const BridgeContext = createContext<BridgeClient | null>(null);

/** Makes `client` the bridge of everything below; without it screens use the
 *  page's default connection. */
export function BridgeProvider({ client, children }: { client: BridgeClient; children: ReactNode }) {
  return createElement(BridgeContext.Provider, { value: client }, children);
}

export function useBridge(): BridgeClient {
  return useContext(BridgeContext) ?? defaultBridge();
}

const EMPTY_STATE: EngineState = {};

/** The latest engine state; the calling screen redraws on every push. */
export function watchEngine(): EngineState {
  const client = useBridge();
  return useSyncExternalStore(
    (onChange) => client.subscribe(onChange),
    () => client.state ?? EMPTY_STATE,
  );
}
