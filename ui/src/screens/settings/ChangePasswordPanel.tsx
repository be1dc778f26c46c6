// Changes the one password of every wallet in the app. The engine switches
// the wallet file and the phrase copies over together, so a change cut short
// leaves the wallets under the old password or the new one, never neither.

import { useState } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { newPasswordProblem, walletCountNote } from './security-rules';
import { SettingsSection } from './SettingsSection';

export function ChangePasswordPanel() {
  const bridge = useBridge();
  const { walletCount } = useEngineState();
  const [open, setOpen] = useState(false);
  // After folding, focus goes back to the button that opens the panel.
  const [folded, setFolded] = useState(false);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  const fold = () => {
    setOpen(false);
    setFolded(true);
    setCurrent('');
    setNext('');
    setConfirmation('');
    setError('');
    setDone(false);
  };

  const change = async () => {
    if (busy || current === '' || next === '') return;
    setError('');
    const problem = newPasswordProblem(current, next, confirmation);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    try {
      await bridge.call('engine.changePassword', { oldPassword: current, newPassword: next });
      setCurrent('');
      setNext('');
      setConfirmation('');
      setDone(true);
    } catch (failure) {
      setError(errorText(failure, 'Could not change password.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsSection title="Change password">
      <p className="settings-text">
        One password unlocks <strong>every wallet</strong> in this app. Changing it re-encrypts all of them
        {walletCountNote(walletCount)} — there is no per-wallet password to update separately.
      </p>
      {!open && (
        <div>
          <Button autoFocus={folded} onClick={() => setOpen(true)}>
            Change password
          </Button>
        </div>
      )}
      {open && done && (
        <div className="settings-form">
          <p className="settings-done" role="status">
            Password changed ✓
          </p>
          <div className="button-row button-row-start">
            <Button variant="primary" onClick={fold}>
              Done
            </Button>
          </div>
        </div>
      )}
      {open && !done && (
        <form
          className="settings-form"
          onSubmit={(event) => {
            event.preventDefault();
            void change();
          }}
        >
          <PasswordField
            label="Current password"
            value={current}
            onChange={setCurrent}
            placeholder="Current password"
            autoComplete="current-password"
            autoFocus
          />
          <PasswordField
            label="New password"
            value={next}
            onChange={setNext}
            placeholder="New password (min 8)"
            autoComplete="new-password"
          />
          <PasswordField
            label="Confirm new password"
            value={confirmation}
            onChange={setConfirmation}
            placeholder="Confirm new password"
            autoComplete="new-password"
          />
          <p className="field-hint">
            Every wallet is re-encrypted in one step: if the app is closed during the change, the wallets open
            afterwards with either the old or the new password.
          </p>
          <ErrorLine message={error} />
          <div className="button-row button-row-start">
            <Button onClick={fold} disabled={busy}>
              Cancel
            </Button>
            <Button
              variant="primary"
              type="submit"
              disabled={current === '' || next === ''}
              busy={busy}
              busyLabel="Changing…"
            >
              Change
            </Button>
          </div>
        </form>
      )}
    </SettingsSection>
  );
}
