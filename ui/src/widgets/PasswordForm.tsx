// A new password typed twice, guarding each way into a wallet (create,
// import, restore). The caller's fields come first (`extra`); the submit
// action receives the password. On success the form stays busy while the
// caller moves on; on failure it shows the message and keeps what was typed.
import { useRef, useState, type FormEvent, type ReactNode } from 'react';
import { errorText } from '../bridge/errors';
import { Button } from './Button';
import { ErrorLine } from './ErrorLine';
import { Panel } from './Panel';
import { PasswordField } from './PasswordField';
import { canSubmitPasswordForm, checkNewPassword } from './password-rules';

export interface PasswordFormProps {
  title?: string;
  extra?: ReactNode;
  /** The caller's own condition (a phrase of 12 or 24 words, …) is unmet. */
  disabled?: boolean;
  submitLabel?: string;
  onSubmit: (password: string) => Promise<void>;
  onCancel: () => void;
  /** h1 when the form is the main panel of a root screen. */
  headingLevel?: 1 | 2;
}

export function PasswordForm({
  title = 'Set a password',
  extra,
  disabled = false,
  submitLabel = 'Create wallet',
  onSubmit,
  onCancel,
  headingLevel = 1,
}: PasswordFormProps) {
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // A second click lands before React has redrawn the disabled button.
  const submitting = useRef(false);
  const check = checkNewPassword(password, confirmation);
  const canSubmit = canSubmitPasswordForm(check, disabled, busy);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || submitting.current) return;
    submitting.current = true;
    setBusy(true);
    setError('');
    try {
      await onSubmit(password);
      setPassword('');
      setConfirmation('');
    } catch (failure) {
      setError(errorText(failure, 'Something went wrong.'));
      setBusy(false);
      submitting.current = false;
    }
  };

  return (
    <Panel title={title} headingLevel={headingLevel} className="form-panel">
      <form className="form-stack" onSubmit={(event) => void submit(event)} noValidate>
        {extra}
        <PasswordField
          label="Password (min. 8 characters)"
          value={password}
          onChange={setPassword}
          autoComplete="new-password"
          warning={check.warning ?? undefined}
        />
        <PasswordField
          label="Confirm password"
          value={confirmation}
          onChange={setConfirmation}
          autoComplete="new-password"
          error={check.mismatch ?? undefined}
        />
        <ErrorLine message={error} />
        <div className="button-row">
          <Button variant="ghost" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" disabled={!canSubmit} busy={busy} busyLabel="Working…">
            {submitLabel}
          </Button>
        </div>
      </form>
    </Panel>
  );
}
