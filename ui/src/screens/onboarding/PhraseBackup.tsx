// Every new recovery phrase passes here: shown for writing down, then
// confirmed by two of its words or by the saved file.
import { useMemo, useState } from 'react';
import { drawQuizPositions } from './phrase-rules';
import { PhraseBackupStep } from './PhraseBackupStep';
import { PhraseQuizStep } from './PhraseQuizStep';
import './onboarding.css';

export interface PhraseBackupProps {
  words: string[];
  onConfirmed: () => void;
  onCancel: () => void;
  cancelLabel?: string;
}

export function PhraseBackup({ words, onConfirmed, onCancel, cancelLabel = 'Cancel' }: PhraseBackupProps) {
  const [step, setStep] = useState<'backup' | 'confirm'>('backup');
  // Drawn once per phrase and kept while the phrase is the same, however
  // often the caller redraws with a new list of the same words.
  const phraseKey = words.join(' ');
  const positions = useMemo(() => drawQuizPositions(phraseKey.split(' ').length), [phraseKey]);
  const [typed, setTyped] = useState<[string, string]>(['', '']);

  if (step === 'backup') {
    return (
      <PhraseBackupStep
        words={words}
        onWritten={() => setStep('confirm')}
        onCancel={onCancel}
        cancelLabel={cancelLabel}
      />
    );
  }
  return (
    <PhraseQuizStep
      words={words}
      positions={positions}
      typed={typed}
      onType={setTyped}
      onConfirmed={onConfirmed}
      onBack={() => setStep('backup')}
    />
  );
}
