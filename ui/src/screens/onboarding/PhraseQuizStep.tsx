// Proof that the phrase was kept: two of its words typed back, or the saved
// file picked and compared word by word.
import { useState, type ChangeEvent, type FormEvent } from 'react';
import { useBridge } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { FilePicker } from '../../widgets/FilePicker';
import { TextField } from '../../widgets/TextField';
import { pickedFile, readPickedFile } from './file-reading';
import { backupFileProblem, QUIZ_MISMATCH, quizAnswered } from './phrase-rules';

export interface PhraseQuizStepProps {
  words: string[];
  positions: readonly [number, number];
  typed: [string, string];
  onType: (typed: [string, string]) => void;
  onConfirmed: () => void;
  onBack: () => void;
}

export function PhraseQuizStep({ words, positions, typed, onType, onConfirmed, onBack }: PhraseQuizStepProps) {
  const bridge = useBridge();
  const [quizError, setQuizError] = useState('');
  const [fileError, setFileError] = useState('');

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!quizAnswered(words, positions, typed)) {
      setQuizError(QUIZ_MISMATCH);
      return;
    }
    setQuizError('');
    onConfirmed();
  };

  const checkFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = pickedFile(event.target);
    // Emptied at once, so choosing the same file again is a new choice.
    event.target.value = '';
    if (!file) return;
    let fileWords: string[];
    try {
      fileWords = await bridge.call('engine.parseRecoveryPhraseFile', { text: await readPickedFile(file) });
    } catch {
      setFileError('Could not read that file.');
      return;
    }
    const problem = backupFileProblem(words, fileWords);
    setFileError(problem ?? '');
    if (!problem) onConfirmed();
  };

  return (
    <div className="phrase-quiz">
      <form className="form-stack" onSubmit={submit} noValidate>
        <p className="muted">Enter the requested words to confirm you saved your phrase.</p>
        <div className="quiz-fields">
          {positions.map((position, i) => (
            <TextField
              key={position}
              label={`Word #${position + 1}`}
              value={typed[i]}
              onChange={(value) => onType(i === 0 ? [value, typed[1]] : [typed[0], value])}
              autoComplete="off"
              autoCapitalize="off"
              autoFocus={i === 0}
            />
          ))}
        </div>
        <ErrorLine message={quizError} />
        <div className="button-row button-row-split">
          <Button onClick={onBack}>Back</Button>
          <Button variant="primary" type="submit">
            Continue
          </Button>
        </div>
      </form>
      <hr className="divider" />
      <section className="quiz-file" aria-labelledby="quiz-file-heading">
        <h3 id="quiz-file-heading">Or verify with your backup file</h3>
        <p className="muted small">
          Pick the .txt you saved. All {words.length} words must match — it is read here on this device and never leaves
          it.
        </p>
        <FilePicker label="Backup .txt file" accept=".txt,text/plain" onChange={(event) => void checkFile(event)} />
        <ErrorLine message={fileError} />
      </section>
    </div>
  );
}
