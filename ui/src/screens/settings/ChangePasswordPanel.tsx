// Changes the one password of every wallet in the app. The engine switches
// the wallet file and the phrase copies over together, so a change cut short
// leaves the wallets under the old password or the new one, never neither.

import { useReducer } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { canChange, changeStep, FOLDED_CHANGE, type ChangeStep } from './change-password-steps';
import { walletCountNote } from './security-rules';
import { SettingsSection } from './SettingsSection';

export function ChangePasswordPanel() {
  const bridge = useBridge();
  const { walletCount } = useEngineState();
  const [step, dispatch] = useReducer(changeStep, FOLDED_CHANGE);
  const fold = () => dispatch({ type: 'fold' });

  const change = async () => {
    if (!canChange(step) || step.step !== 'editing') return;
    const submitted: ChangeStep = changeStep(step, { type: 'submitted' });
    dispatch({ type: 'submitted' });
    if (submitted.step !== 'editing' || !submitted.busy) return;
    const { current, next } = step.fields;
    try {
      await bridge.call('engine.changePassword', { oldPassword: current, newPassword: next });
      dispatch({ type: 'changed' });
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, 'Could not change password.') });
    }
  };

  return (
    <SettingsSection title="Change password">
      <p className="settings-text">
        One password unlocks <strong>every wallet</strong> in this app. Changing it re-encrypts all of them
        {walletCountNote(walletCount)} — there is no per-wallet password to update separately.
      </p>
      {step.step === 'folded' && (
        <div>
          <Button autoFocus={step.refocus} onClick={() => dispatch({ type: 'open' })}>
            Change password
          </Button>
        </div>
      )}
      {step.step === 'done' && (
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
      {step.step === 'editing' && (
        <form
          className="settings-form"
          onSubmit={(event) => {
            event.preventDefault();
            void change();
          }}
        >
          <PasswordField
            label="Current password"
            value={step.fields.current}
            onChange={(current) => dispatch({ type: 'typed', change: { current } })}
            placeholder="Current password"
            autoComplete="current-password"
            autoFocus
          />
          <PasswordField
            label="New password"
            value={step.fields.next}
            onChange={(next) => dispatch({ type: 'typed', change: { next } })}
            placeholder="New password (min 8)"
            autoComplete="new-password"
          />
          <PasswordField
            label="Confirm new password"
            value={step.fields.confirmation}
            onChange={(confirmation) => dispatch({ type: 'typed', change: { confirmation } })}
            placeholder="Confirm new password"
            autoComplete="new-password"
          />
          <p className="field-hint">
            Every wallet is re-encrypted in one step: if the app is closed during the change, the wallets open
            afterwards with either the old or the new password.
          </p>
          <ErrorLine message={step.error} />
          <div className="button-row button-row-start">
            <Button onClick={fold} disabled={step.busy}>
              Cancel
            </Button>
            <Button
              variant="primary"
              type="submit"
              disabled={step.fields.current === '' || step.fields.next === ''}
              busy={step.busy}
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
