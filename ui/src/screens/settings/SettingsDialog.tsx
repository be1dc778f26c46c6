// The "Settings" dialog: the node and the auto-lock time-out, then, by what
// is open, the recovery phrase, password, export, labels and miner panels. Closing it
// discards everything typed in it.

import { useEngineState, type NodeSettings } from '../../bridge';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { ChangePasswordPanel } from './ChangePasswordPanel';
import { EscrowPanel } from './EscrowPanel';
import { ExportWalletPanel } from './ExportWalletPanel';
import { LabelsPanel } from './LabelsPanel';
import { NodeSettingsSection } from './NodeSettingsSection';
import { RecoveryPhrasePanel } from './RecoveryPhrasePanel';
import './settings.css';

export interface SettingsDialogProps {
  /** The stored node setting. */
  nodeSettings: NodeSettings;
  /** The stored auto-lock minutes (0 = never). */
  autoLockMinutes: number;
  /** Hands the new values to the root, which stores and applies them. */
  onSave: (settings: NodeSettings, autoLockMinutes: number) => Promise<void>;
  onClose: () => void;
}

export function SettingsDialog({ nodeSettings, autoLockMinutes, onSave, onClose }: SettingsDialogProps) {
  const { isOpen, activeWallet } = useEngineState();
  return (
    <OverlayFrame title="Settings" size="lg" onClose={onClose}>
      <div className="settings-dialog">
        <NodeSettingsSection
          current={nodeSettings}
          autoLockMinutes={autoLockMinutes}
          onSave={onSave}
          onClose={onClose}
        />
        {isOpen && activeWallet?.hasSeed && <RecoveryPhrasePanel key={activeWallet.accountId} />}
        {isOpen && <ChangePasswordPanel />}
        {isOpen && <ExportWalletPanel />}
        {isOpen && <LabelsPanel key={activeWallet?.accountId} />}
        {isOpen && <EscrowPanel />}
      </div>
    </OverlayFrame>
  );
}
