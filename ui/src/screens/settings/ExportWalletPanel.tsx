// Saves the encrypted backup of the open wallet file as
// "tavro-wallet-backup.txt", and shows its text for copying in case the
// download did not happen.

import { useBridge } from '../../bridge';
import { copyText } from '../../host/clipboard';
import { downloadSecretTextFile } from '../../host/download';
import { Button } from '../../widgets/Button';
import { PasswordGatedPanel } from './PasswordGatedPanel';

export const BACKUP_FILE_NAME = 'tavro-wallet-backup.txt';
const BACKUP_MEDIA_TYPE = 'application/octet-stream';

interface Exported {
  data: string;
  /** The name the backup was saved under; null when saving failed. */
  savedAs: string | null;
}

export function ExportWalletPanel() {
  const bridge = useBridge();

  const exportWallet = async (password: string): Promise<Exported> => {
    const data = await bridge.call('engine.exportWallet', { password });
    try {
      return { data, savedAs: await downloadSecretTextFile(BACKUP_FILE_NAME, data, bridge, { mediaType: BACKUP_MEDIA_TYPE }) };
    } catch {
      // The text stays on screen for copying.
      return { data, savedAs: null };
    }
  };

  return (
    <PasswordGatedPanel
      title="Export wallet file"
      intro={
        <>
          Save an <strong>encrypted</strong> backup of your wallet. It is protected by your password and can be restored
          with “Import”. Keep it safe.
        </>
      }
      openLabel="Export encrypted wallet"
      submitLabel="Export"
      busyLabel="Exporting…"
      failureText="Could not export wallet."
      run={exportWallet}
      renderShown={({ data, savedAs }, fold) => (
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
    />
  );
}
