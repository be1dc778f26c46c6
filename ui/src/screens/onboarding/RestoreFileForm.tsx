// All wallets back from a backup file (the wallet file as hex text), opened
// with the password it was exported with.
import { useState, type ChangeEvent } from 'react';
import { useBridge } from '../../bridge';
import { ErrorLine } from '../../widgets/ErrorLine';
import { FilePicker } from '../../widgets/FilePicker';
import { PasswordForm } from '../../widgets/PasswordForm';
import { TextArea } from '../../widgets/TextArea';
import { pickedFile, readPickedFile } from './file-reading';
import { isRestoreText, looksBinary } from './phrase-rules';
import { FileTooLargeError } from '../../host/read-file';

export interface RestoreFileFormProps {
  onCancel: () => void;
}

export const FILE_TOO_LARGE = 'That file is larger than 1 MiB, so it is not a wallet backup.';
export const FILE_NOT_TEXT = 'That file is not text, so it is not a wallet backup.';

export function RestoreFileForm({ onCancel }: RestoreFileFormProps) {
  const bridge = useBridge();
  const [text, setText] = useState('');
  const [fileError, setFileError] = useState('');

  const pick = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = pickedFile(event.target);
    event.target.value = '';
    if (!file) return;
    setFileError('');
    try {
      const content = await readPickedFile(file);
      if (looksBinary(content)) {
        setFileError(FILE_NOT_TEXT);
        return;
      }
      setText(content.trim());
    } catch (error) {
      setFileError(error instanceof FileTooLargeError ? FILE_TOO_LARGE : 'Could not read that file.');
    }
  };

  return (
    <PasswordForm
      title="Restore from wallet file"
      submitLabel="Restore wallet"
      disabled={!isRestoreText(text)}
      extra={
        <>
          <TextArea
            label="Backup file (.txt), or paste its contents"
            value={text}
            onChange={setText}
            placeholder="…encrypted wallet backup (hex)…"
            rows={5}
            autoComplete="off"
            autoFocus
            aside={<FilePicker label="Backup file" accept=".txt,.dat,text/plain" onChange={(e) => void pick(e)} />}
          />
          <ErrorLine message={fileError} />
          <p className="muted small">
            Enter the password the file was exported with. (Reveal-phrase is not available for a file restore; use
            phrase import if you need it.)
          </p>
        </>
      }
      onSubmit={async (password) => {
        await bridge.call('engine.restoreFromFile', { password, text });
        setText('');
      }}
      onCancel={onCancel}
    />
  );
}
