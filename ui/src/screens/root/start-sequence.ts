// The root's start-up: load the engine, point it at the stored node, and pick
// the first screen from whether a wallet file exists.

import type { BridgeClient } from '../bridge';

export type StartScreen = 'onboarding' | 'unlock';

export const INIT_FALLBACK_MESSAGE = 'Failed to initialize.';

export async function runStartSequence(bridge: BridgeClient): Promise<StartScreen> {
  await bridge.call('engine.init');
  const settings = await bridge.call('engine.loadNodeSettings');
  await bridge.call('engine.setNode', { settings });
  const exists = await bridge.call('engine.exists');
  return exists === true ? 'unlock' : 'onboarding';
}

/** The text the error screen shows for a start failure. */
export function initErrorMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return INIT_FALLBACK_MESSAGE;
}
