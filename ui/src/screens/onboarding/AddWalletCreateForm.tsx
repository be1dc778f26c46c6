// Inside the wallets screen: a further wallet with a new recovery phrase,
// under the password of the open wallet file.
import { useMemo, useRef, useState, type FormEvent } from 'react';
import { useBridge } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { WalletNameField } from '../../widgets/WalletNameField';
import { addedWalletAlias } from './added-wallet';
import { phraseWords } from './phrase-rules';
import { PhraseBackup } from './PhraseBackup';
import './onboarding.css';

export interface AddWalletFormProps {
  /** Back to the wallet list, with a notice after a wallet was added. */
  onDone: (notice?: string) => void;
}

export function AddWalletCreateForm({ onDone }: AddWalletFormProps) {
  const bridge = useBridge();
  const [step, setStep] = useState<'form' | 'backup'>('form');
  const [name, setName] = useState('');
  const [password, setPassword] = useState('');
  const [phrase, setPhrase] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const adding = useRef(false);
  const words = useMemo(() => phraseWords(phrase), [phrase]);

  const showPhrase = async (event: FormEvent) => {
    event.preventDefault();
    if (password === '') return;
    setError('');
    try {
      setPhrase(await bridge.call('engine.create'));
      setStep('backup');
    } catch (failure) {
      setError(errorText(failure, 'Could not generate a phrase.'));
    }
  };

  const add = async () => {
    if (adding.current) return;
    adding.current = true;
    setBusy(true);
    setError('');
    try {
      await bridge.call('engine.addWallet', { password, phrase, alias: name });
      const state = await bridge.call('engine.getState').catch(() => null);
      setPassword('');
      setPhrase('');
      onDone(`Created “${addedWalletAlias(state, name)}” — it is now the active wallet.`);
    } catch (failure) {
      setError(errorText(failure, 'Could not create the wallet.'));
      setBusy(false);
      setStep('form');
      adding.current = false;
    }
  };

  if (step === 'backup') {
    return (
      <div className="add-wallet">
        {busy ? (
          <p className="muted" role="status">
            Creating…
          </p>
        ) : null}
        <PhraseBackup
          words={words}
          onConfirmed={() => void add()}
          onCancel={() => onDone()}
          cancelLabel="Back"
        />
        <ErrorLine message={error} />
      </div>
    );
  }
  return (
    <form className="add-wallet form-stack" onSubmit={(event) => void showPhrase(event)} noValidate>
      <p className="muted">
        This creates a wallet with a <strong>new recovery phrase</strong>, which you will be asked to back up next. It
        uses the same password as your other wallets.
      </p>
      <WalletNameField value={name} onChange={setName} />
      <PasswordField
        label="Your wallet password"
        value={password}
        onChange={setPassword}
        placeholder="The password you unlock with"
        autoComplete="current-password"
      />
      <ErrorLine message={error} />
      <div className="button-row">
        <Button onClick={() => onDone()}>Cancel</Button>
        <Button variant="primary" type="submit" disabled={password === ''}>
          Show recovery phrase
        </Button>
      </div>
    </form>
  );
}
