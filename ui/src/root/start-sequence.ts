// The root's start-up: load the engine, point it at the stored node, and pick
// the first screen from whether a wallet file exists.

export type EngineCall = (op: string, args?: Record<string, unknown>) => Promise<unknown>;

export type StartScreen = 'onboarding' | 'unlock';

export const INIT_FALLBACK_MESSAGE = 'Failed to initialize.';

export async function runStartSequence(call: EngineCall): Promise<StartScreen> {
  await call('init');
  const settings = await call('loadNodeSettings');
  await call('setNode', { settings });
  const exists = await call('exists');
  return exists === true ? 'unlock' : 'onboarding';
}

/** The text the error screen shows for a start failure. */
export function initErrorMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return INIT_FALLBACK_MESSAGE;
}
