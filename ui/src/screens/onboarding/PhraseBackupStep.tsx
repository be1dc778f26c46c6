// The phrase shown for writing down, with copy and download as second-best
// ways to keep it.
import { useEffect, useRef, useState } from 'react';
import { useBridge } from '../../bridge';
import { copySecretText, SECRET_CLIPBOARD_MS } from '../../host/clipboard';
import { downloadSecretTextFile } from '../../host/download';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { WarningBox } from '../../widgets/WarningBox';
import { PhraseGrid } from './PhraseGrid';

export const PHRASE_FILE_NAME = 'tavro-recovery-phrase.txt';

export interface PhraseBackupStepProps {
  words: string[];
  onWritten: () => void;
  onCancel: () => void;
  cancelLabel: string;
}

export function PhraseBackupStep({ words, onWritten, onCancel, cancelLabel }: PhraseBackupStepProps) {
  const bridge = useBridge();
  const [copied, setCopied] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saveError, setSaveError] = useState('');
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copyTimer.current), []);

  const copy = async () => {
    try {
      const lines = await bridge.call('engine.phraseLines', { words });
      if (!(await copySecretText(lines.join('\n'), bridge))) return;
    } catch {
      return; // A failed copy shows nothing.
    }
    setCopied(true);
    clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), SECRET_CLIPBOARD_MS);
  };

  const download = async () => {
    setSaveError('');
    try {
      const text = await bridge.call('engine.recoveryPhraseFileText', { words });
      await downloadSecretTextFile(PHRASE_FILE_NAME, text, bridge);
      setSaved(true);
    } catch {
      setSaveError('Could not save the file. Write the words down instead.');
    }
  };

  return (
    <div className="phrase-backup">
      <WarningBox>
        Write these {words.length} words down in order and keep them offline. If you lose this phrase,{' '}
        <strong>you lose the funds in this wallet</strong>. Never share it.
      </WarningBox>
      <PhraseGrid words={words} />
      <p className="muted small">
        Paper is the safest option. The clipboard and a .txt file can both be read by anything else running on this
        computer.
      </p>
      <div className="button-pair">
        <Button onClick={() => void copy()}>{copied ? 'Copied ✓' : 'Copy'}</Button>
        <Button onClick={() => void download()}>{saved ? 'Saved ✓' : 'Download .txt'}</Button>
      </div>
      <div aria-live="polite" className="phrase-backup-notes">
        {copied ? (
          <p className="note-line">Copied the phrase plus a numbered list — clipboard auto-clears in ~60s.</p>
        ) : null}
        {saved ? (
          <p className="note-line">Saved “{PHRASE_FILE_NAME}” to your downloads. Move it somewhere safe.</p>
        ) : null}
      </div>
      <ErrorLine message={saveError} />
      <Button variant="primary" wide onClick={onWritten}>
        I have written it down
      </Button>
      <div className="center-row">
        <Button className="button-link" onClick={onCancel}>
          {cancelLabel}
        </Button>
      </div>
    </div>
  );
}
