import { describe, expect, it } from 'vitest';
import { BridgeClient, type NodeSettings } from '../../bridge';
import { nodeChanged, saveSettings } from './settings-save';

const STORED: NodeSettings = { url: 'ws://127.0.0.1:23610', networkId: 'devnet' };

/** An engine that stores what it is given and records every command. */
function fakeEngine() {
  const calls: string[] = [];
  let node = STORED;
  let minutes = 5;
  const client = new BridgeClient({
    async send(text) {
      const { id, cmd, args } = JSON.parse(text);
      calls.push(cmd);
      let result: unknown = null;
      if (cmd === 'engine.loadNodeSettings') result = node;
      if (cmd === 'engine.saveNodeSettings') node = args.settings;
      if (cmd === 'engine.saveAutoLockMinutes') minutes = Math.min(1440, Math.max(0, Math.floor(args.minutes)));
      if (cmd === 'engine.loadAutoLockMinutes') result = minutes;
      return JSON.stringify({ id, ok: true, result });
    },
  });
  return { client, calls };
}

describe('nodeChanged', () => {
  it.each([
    [STORED, false],
    [{ ...STORED, url: 'ws://127.0.0.1:23611' }, true],
    [{ ...STORED, networkId: 'testnet-10' }, true],
  ])('%j → %s', (next, changed) => {
    expect(nodeChanged(STORED, next)).toBe(changed);
  });
});

describe('saveSettings', () => {
  it('with the same node stores the minutes and keeps the wallet open', async () => {
    const { client, calls } = fakeEngine();
    let stored = -1;
    const result = await saveSettings(client, 'home', STORED, 2000, (m) => (stored = m));
    expect(result).toEqual({ autoLockMinutes: 1440, screen: 'home' });
    expect(stored).toBe(1440);
    expect(calls).not.toContain('engine.setNode');
  });

  it.each([
    ['home', 'unlock'],
    ['onboarding', 'onboarding'],
    ['unlock', 'unlock'],
  ] as const)('with a different node on %s applies it and shows %s', async (screen, after) => {
    const { client, calls } = fakeEngine();
    const next = { url: 'wss://node.example:23110', networkId: 'mainnet' };
    const result = await saveSettings(client, screen, next, 5, () => {});
    expect(result.screen).toBe(after);
    expect(calls.slice(-2)).toEqual(['engine.loadAutoLockMinutes', 'engine.setNode']);
    expect(await client.call('engine.loadNodeSettings')).toEqual(next);
  });
});
