// The line "Test connection" leaves under its button.

import type { ConnectionTest } from '../../bridge/commands';

export interface TestLine {
  ok: boolean;
  text: string;
}

export const UNREACHABLE_TEXT = 'Could not reach the node.';
export const TEST_FAILED_TEXT = 'Test failed.';

export function connectionTestLine(result: ConnectionTest, chosenNetwork: string): TestLine {
  if (!result.ok) return { ok: false, text: result.error || UNREACHABLE_TEXT };
  const synced = result.synced ? 'synced' : 'NOT synced';
  const index = result.utxoIndex ? 'on' : 'OFF ⚠';
  const version = result.version || '?';
  const daa = result.daaScore || '?';
  const mismatch =
    result.networkId && result.networkId !== chosenNetwork ? ` ⚠ node network is ${result.networkId}` : '';
  return { ok: true, text: `Connected · ${synced} · utxoindex ${index} · v${version} · DAA ${daa}${mismatch}` };
}

/** The line for a test call that failed outright. */
export function testFailureLine(error: unknown): TestLine {
  const message = error instanceof Error ? error.message : '';
  return { ok: false, text: message || TEST_FAILED_TEXT };
}
