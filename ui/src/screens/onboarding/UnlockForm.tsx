// The locked wallet's door: one password for every wallet of the file.
import { useRef, useState, type FormEvent } from 'react';
import { useBridge } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { Button } from '../../widgets/Button';
import { Panel } from '../../widgets/Panel';
import { PasswordField } from '../../widgets/PasswordField';
import './onboarding.css';

export function UnlockForm() {
  const bridge = useBridge();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const submitting = useRef(false);
  const canSubmit = !busy && password !== '';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || submitting.current) return;
    submitting.current = true;
    setError('');
    setBusy(true);
    try {
      await bridge.call('engine.open', { password });
      // The root shows home once the engine reports the wallet open.
      setPassword('');
    } catch (failure) {
      setError(errorText(failure, 'Failed to unlock.'));
    } finally {
      setBusy(false);
      submitting.current = false;
    }
  };

  return (
    <Panel label="Locked" title="WELCOME BACK" headingLevel={1} className="unlock-panel">
      <form className="form-stack" onSubmit={(event) => void submit(event)} noValidate>
        <p>Enter your password to unlock your wallet.</p>
        <PasswordField label="Password" value={password} onChange={setPassword} error={error || undefined} autoFocus />
        <Button variant="primary" type="submit" wide disabled={!canSubmit} busy={busy} busyLabel="Unlocking…">
          Unlock
        </Button>
      </form>
    </Panel>
  );
}
