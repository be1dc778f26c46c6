// The overlays in front of the root screens, by name. A screen joins by one
// line here: its name and how it is drawn from what the root hands over.
import type { ReactNode } from 'react';
import type { NodeSettings } from '../../bridge';
import { ChatScreen } from '../chat/ChatScreen';
import { ConsolidateScreen } from '../coins/ConsolidateScreen';
import { ReceiveScreen } from '../receive/ReceiveScreen';
import { SendForm } from '../send/SendForm';
import { SettingsDialog } from '../settings/SettingsDialog';
import { WalletsScreen } from '../wallets/WalletsScreen';
import type { OverlayName } from './root-screen';

/** What the root hands to every overlay. */
export interface OverlayContext {
  close: () => void;
  open: (overlay: OverlayName) => void;
  /** The stored node setting. */
  nodeSettings: NodeSettings;
  autoLockMinutes: number;
  /** The payment link Send opens filled from, if it came from one. */
  paymentLink: { text: string; serial: number } | null;
  /** Stores both in the engine; a changed node locks an open wallet.
   *  Rejects with the failure while the dialog is still open. */
  saveSettings: (settings: NodeSettings, autoLockMinutes: number) => Promise<void>;
}

export const OVERLAYS: Partial<Record<OverlayName, (root: OverlayContext) => ReactNode>> = {
  settings: (root) => (
    <SettingsDialog
      nodeSettings={root.nodeSettings}
      autoLockMinutes={root.autoLockMinutes}
      onSave={root.saveSettings}
      onClose={root.close}
    />
  ),
  send: (root) => (
    <SendForm key={root.paymentLink?.serial ?? 0} initialText={root.paymentLink?.text} onClose={root.close} />
  ),
  receive: (root) => <ReceiveScreen onClose={root.close} />,
  consolidate: (root) => <ConsolidateScreen onClose={root.close} />,
  addresses: (root) => <WalletsScreen onClose={root.close} />,
  chat: (root) => <ChatScreen onClose={root.close} />,
};
