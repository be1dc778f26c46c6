// Saves the encrypted backup of the open wallet file as
// "tavro-wallet-backup.txt", and shows its text for copying in case the
// download did not happen.

import { useState } from 'react';
import { errorText, useBridge } from '../../bridge';
import { copyText } from '../../host/clipboard';
import { downloadSecretTextFile } from '../../host/download';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { SettingsSection } from './SettingsSection';

export const BACKUP_FILE_NAME = 'tavro-wallet-backup.txt';
const BACKUP_MEDIA_TYPE = 'application/octet-stream';

export function ExportWalletPanel() {
  const bridge = useBridge();
  const [open, setOpen] = useState(false);
  // After folding, focus goes back to the button that opens the panel.
  const [folded, setFolded] = useState(false);
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [data, setData] = useState<string | null>(null);
  // The name the backup was saved under; null when saving failed.
  const [savedAs, setSavedAs] = useState<string | null>(null);

  const fold = () => {
    setOpen(false);
    setFolded(true);
    setPassword('');
    setError('');
    setData(null);
  };

  const exportWallet = async () => {
    if (busy || password === '') return;
    setError('');
    setBusy(true);
    try {
      const exported = await bridge.call('engine.exportWallet', { password });
      setPassword('');
      let saved: string | null = null;
      try {
        saved = await downloadSecretTextFile(BACKUP_FILE_NAME, exported, bridge, { mediaType: BACKUP_MEDIA_TYPE });
      } catch {
        // The text stays on screen for copying.
      }
      setSavedAs(saved);
      setData(exported);
    } catch (failure) {
      setError(errorText(failure, 'Could not export wallet.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsSection title="Export wallet file">
      <p className="settings-text">
        Save an <strong>encrypted</strong> backup of your wallet. It is protected by your password and can be restored
        with “Import”. Keep it safe.
      </p>
      {!open && (
        <div>
          <Button autoFocus={folded} onClick={() => setOpen(true)}>
            Export encrypted wallet
          </Button>
        </div>
      )}
      {open && data === null && (
        <form
          className="settings-form"
          onSubmit={(event) => {
            event.preventDefault();
            void exportWallet();
          }}
        >
          <PasswordField
            label="Wallet password"
            value={password}
            onChange={setPassword}
            placeholder="Enter your wallet password"
            autoFocus
          />
          <ErrorLine message={error} />
          <div className="button-row button-row-start">
            <Button onClick={fold} disabled={busy}>
              Cancel
            </Button>
            <Button variant="primary" type="submit" disabled={password === ''} busy={busy} busyLabel="Exporting…">
              Export
            </Button>
          </div>
        </form>
      )}
      {open && data !== null && (
        <div className="settings-form">
          <p className="settings-text" role="status">
            {savedAs === null
              ? 'The file could not be saved. Copy the backup below:'
              : `Saved “${savedAs}”. If it didn’t download, copy below:`}
          </p>
          <textarea
            className="backup-text"
            readOnly
            value={data}
            rows={4}
            aria-label="Encrypted wallet backup"
            spellCheck={false}
          />
          <div className="button-row button-row-start">
            <Button onClick={() => void copyText(data)}>Copy</Button>
            <Button variant="primary" onClick={fold}>
              Done
            </Button>
          </div>
        </div>
      )}
    </SettingsSection>
  );
}
