// Saving the settings dialog: store the node and the auto-lock minutes; only
// a different node (url or network) is applied to the engine, which locks an
// open wallet.
import type { BridgeClient, NodeSettings } from '../../bridge';
import type { RootScreen } from './root-screen';

export function nodeChanged(stored: NodeSettings, next: NodeSettings): boolean {
  return stored.url !== next.url || stored.networkId !== next.networkId;
}

export interface SettingsSaveResult {
  /** The minutes as stored (clamped by the engine). */
  autoLockMinutes: number;
  /** The screen to show afterwards. */
  screen: RootScreen;
}

/** `onStored` runs once both values are stored, before a changed node is
 *  applied (the root closes the dialog there). */
export async function saveSettings(
  bridge: BridgeClient,
  screen: RootScreen,
  next: NodeSettings,
  minutes: number,
  onStored: (autoLockMinutes: number) => void,
): Promise<SettingsSaveResult> {
  const stored = await bridge.call('engine.loadNodeSettings');
  const changed = nodeChanged(stored, next);
  await bridge.call('engine.saveNodeSettings', { settings: next });
  await bridge.call('engine.saveAutoLockMinutes', { minutes });
  const autoLockMinutes = await bridge.call('engine.loadAutoLockMinutes');
  onStored(autoLockMinutes);
  if (!changed) return { autoLockMinutes, screen };
  const wasHome = screen === 'home';
  await bridge.call('engine.setNode', { settings: next });
  return { autoLockMinutes, screen: wasHome ? 'unlock' : screen };
}
