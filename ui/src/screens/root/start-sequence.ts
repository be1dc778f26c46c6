// The root's start-up: load the engine, point it at the stored node, and
// find out whether a wallet file exists.

import type { BridgeClient, NodeSettings } from '../../bridge';

export const INIT_FALLBACK_MESSAGE = 'Failed to initialize.';

export interface StartResult {
  walletExists: boolean;
  /** The stored node setting the engine now uses. */
  nodeSettings: NodeSettings;
}

export async function runStartSequence(bridge: BridgeClient): Promise<StartResult> {
  await bridge.call('engine.init');
  const nodeSettings = await bridge.call('engine.loadNodeSettings');
  await bridge.call('engine.setNode', { settings: nodeSettings });
  const exists = await bridge.call('engine.exists');
  return { walletExists: exists === true, nodeSettings };
}
