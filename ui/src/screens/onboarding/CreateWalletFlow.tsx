// A new wallet: a new phrase (made when the flow opens), its backup, then the
// password and an optional name.
import { useEffect, useMemo, useState } from 'react';
import { useBridge } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { Panel } from '../../widgets/Panel';
import { PasswordForm } from '../../widgets/PasswordForm';
import { WalletNameField } from '../../widgets/WalletNameField';
import { phraseWords } from './phrase-rules';
import { PhraseBackup } from './PhraseBackup';

export interface CreateWalletFlowProps {
  onCancel: () => void;
}

export function CreateWalletFlow({ onCancel }: CreateWalletFlowProps) {
  const bridge = useBridge();
  const [step, setStep] = useState<'backup' | 'password'>('backup');
  const [phrase, setPhrase] = useState('');
  const [makeError, setMakeError] = useState('');
  const [name, setName] = useState('');
  const words = useMemo(() => phraseWords(phrase), [phrase]);

  useEffect(() => {
    let current = true;
    bridge.call('engine.create').then(
      (made) => current && setPhrase(made),
      (error: unknown) => current && setMakeError(errorText(error, 'Could not generate a phrase.')),
    );
    return () => {
      current = false;
    };
  }, [bridge]);

  if (step === 'password') {
    return (
      <PasswordForm
        extra={<WalletNameField value={name} onChange={setName} autoFocus />}
        onSubmit={async (password) => {
          await bridge.call('engine.finishCreate', { password, phrase, alias: name });
          setPhrase('');
        }}
        onCancel={onCancel}
      />
    );
  }
  return (
    <Panel title="Back up your recovery phrase" headingLevel={1} className="form-panel">
      {phrase ? (
        <PhraseBackup words={words} onConfirmed={() => setStep('password')} onCancel={onCancel} />
      ) : makeError ? (
        <>
          <ErrorLine message={makeError} />
          <div className="button-row">
            <Button onClick={onCancel}>Back</Button>
          </div>
        </>
      ) : (
        <p className="muted" role="status">
          Making a new recovery phrase…
        </p>
      )}
    </Panel>
  );
}
