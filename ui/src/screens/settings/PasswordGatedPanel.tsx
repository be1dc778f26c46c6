// A settings panel folded behind one button that asks for the wallet
// password, hands it to one engine operation and shows what came back.
// Folding ("Cancel", or the shown view's own button) forgets the password and
// the result.

import { useReducer, type ReactNode } from 'react';
import { errorText } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { canSubmit, FOLDED, gateStep, type GateAction, type GateStep } from './password-gate';
import { SettingsSection } from './SettingsSection';

export interface PasswordGatedPanelProps<Result> {
  title: string;
  intro: ReactNode;
  /** The button the folded panel shows. */
  openLabel: string;
  submitLabel: string;
  /** What the submit button reads while the operation runs, if anything. */
  busyLabel?: string;
  /** Shown for a failure that carries no message. */
  failureText: string;
  /** The engine operation, with the typed password. */
  run: (password: string) => Promise<Result>;
  /** The view of a result; `fold` closes the panel. */
  renderShown: (result: Result, fold: () => void) => ReactNode;
}

export function PasswordGatedPanel<Result>(props: PasswordGatedPanelProps<Result>) {
  const [step, dispatch] = useReducer(
    (current: GateStep<Result>, action: GateAction<Result>) => gateStep(current, action),
    FOLDED as GateStep<Result>,
  );
  const fold = () => dispatch({ type: 'fold' });

  const submit = async () => {
    if (!canSubmit(step) || step.step !== 'asking') return;
    const { password } = step;
    dispatch({ type: 'submitted' });
    try {
      dispatch({ type: 'succeeded', result: await props.run(password) });
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, props.failureText) });
    }
  };

  return (
    <SettingsSection title={props.title}>
      <p className="settings-text">{props.intro}</p>
      {step.step === 'folded' && (
        <div>
          <Button autoFocus={step.refocus} onClick={() => dispatch({ type: 'open' })}>
            {props.openLabel}
          </Button>
        </div>
      )}
      {step.step === 'asking' && (
        <form
          className="settings-form"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          <PasswordField
            label="Wallet password"
            value={step.password}
            onChange={(password) => dispatch({ type: 'typed', password })}
            placeholder="Enter your wallet password"
            autoFocus
          />
          <ErrorLine message={step.error} />
          <div className="button-row button-row-start">
            <Button onClick={fold} disabled={step.busy}>
              Cancel
            </Button>
            <Button
              variant="primary"
              type="submit"
              disabled={step.password === ''}
              busy={step.busy}
              busyLabel={props.busyLabel}
            >
              {props.submitLabel}
            </Button>
          </div>
        </form>
      )}
      {step.step === 'shown' && props.renderShown(step.result, fold)}
    </SettingsSection>
  );
}
