// Inside the wallets screen: a further wallet from a phrase the user already
// owns, under the password of the open wallet file.
import { useRef, useState, type FormEvent } from 'react';
import { useBridge } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { WalletNameField } from '../../widgets/WalletNameField';
import { addedWalletAlias } from './added-wallet';
import type { AddWalletFormProps } from './AddWalletCreateForm';
import { isAcceptedWordCount, phraseWordCount, typedPhraseForEngine } from './phrase-rules';
import { PhraseTextField } from './PhraseTextField';
import './onboarding.css';

export function AddWalletImportForm({ onDone }: AddWalletFormProps) {
  const bridge = useBridge();
  const [name, setName] = useState('');
  const [phrase, setPhrase] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const submitting = useRef(false);
  const canImport = isAcceptedWordCount(phraseWordCount(phrase)) && password !== '' && !busy;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canImport || submitting.current) return;
    submitting.current = true;
    setBusy(true);
    setError('');
    try {
      await bridge.call('engine.addWallet', { password, phrase: typedPhraseForEngine(phrase), alias: name });
      const state = await bridge.call('engine.getState').catch(() => null);
      setPassword('');
      setPhrase('');
      onDone(
        `Imported “${addedWalletAlias(state, name)}” — it is now the active wallet. Its balance fills in as the node scans it.`,
      );
    } catch (failure) {
      setError(errorText(failure, 'Could not import the wallet.'));
      setBusy(false);
      submitting.current = false;
    }
  };

  return (
    <form className="add-wallet form-stack" onSubmit={(event) => void submit(event)} noValidate>
      <p className="muted">
        Add a wallet you already own by its recovery phrase. It joins this app under the <strong>same password</strong>{' '}
        as your other wallets — the phrase&apos;s own wallet elsewhere is unaffected.
      </p>
      <PhraseTextField value={phrase} onChange={setPhrase} autoFocus />
      <WalletNameField value={name} onChange={setName} placeholder="e.g. Cold storage" />
      <PasswordField
        label="Your wallet password"
        value={password}
        onChange={setPassword}
        placeholder="The password you unlock with"
        autoComplete="current-password"
      />
      <ErrorLine message={error} />
      <div className="button-row">
        <Button onClick={() => onDone()} disabled={busy}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" disabled={!canImport} busy={busy} busyLabel="Importing…">
          Import wallet
        </Button>
      </div>
    </form>
  );
}
