// "Authorise a miner": signs the miner's escrow key with the key of the
// active receive address, and hands the certificate over as a flag or as the
// file escrow.cert. Nothing is stored; signing again gives an equally valid
// certificate.

import { useReducer } from 'react';
import { errorText, invokeHost, useBridge, useEngineState } from '../../bridge';
import { copyText } from '../../host/clipboard';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { TextField } from '../../widgets/TextField';
import { canAuthorise, escrowFlagText, shortEscrowAddress } from './escrow-rules';
import { canSave, escrowStep, FOLDED_ESCROW, SAVE_FAILED } from './escrow-steps';
import { SettingsSection } from './SettingsSection';

const intro = (short: string) =>
  'From the H6 hardfork a miner must prove it works for your address. Paste the escrow key it prints at startup — ' +
  `signed once, valid as long as you keep that pair. The cert is bound to the active receive address (${short}).`;

export function EscrowPanel() {
  const bridge = useBridge();
  const { receiveAddress } = useEngineState();
  const [step, dispatch] = useReducer(escrowStep, FOLDED_ESCROW);
  const close = () => dispatch({ type: 'close' });
  const signed = step.step === 'open' ? step.signed : null;

  const authorise = async () => {
    if (step.step !== 'open' || !canAuthorise(step.field)) return;
    dispatch({ type: 'authorising' });
    try {
      dispatch({ type: 'signed', signed: await bridge.call('engine.signEscrowDelegation', { escrowKey: step.field }) });
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, 'Could not sign the delegation.') });
    }
  };

  const copy = async () => {
    if (signed && (await copyText(escrowFlagText(signed.cert)))) dispatch({ type: 'copied' });
  };

  // The window's save dialog stays open while the call waits; one at a time.
  const download = async () => {
    if (!signed || !canSave(step)) return;
    dispatch({ type: 'saving' });
    try {
      dispatch({ type: 'saveEnded', saved: Boolean(await invokeHost('save_escrow_cert', { cert: signed.cert }, bridge)) });
    } catch {
      dispatch({ type: 'saveEnded', saved: false, error: SAVE_FAILED });
    }
  };

  return (
    <SettingsSection title="Authorise a miner">
      <p className="settings-text">{intro(shortEscrowAddress(receiveAddress))}</p>
      {step.step === 'folded' ? (
        <div>
          <Button autoFocus={step.refocus} onClick={() => dispatch({ type: 'open' })}>
            Authorise a miner
          </Button>
        </div>
      ) : (
        <div className="settings-form">
          <TextField
            autoFocus
            label="Escrow key printed by the miner (64 hex)"
            className="mono-input"
            value={step.field}
            onChange={(field) => dispatch({ type: 'typed', field })}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void authorise();
            }}
            placeholder="66aef947…"
            autoComplete="off"
            autoCapitalize="off"
          />
          <ErrorLine message={step.error} />
          <div className="button-row button-row-start">
            <Button onClick={close} aria-label="Close miner authorisation">
              Close
            </Button>
            <Button variant="primary" disabled={!canAuthorise(step.field)} onClick={() => void authorise()}>
              Authorise →
            </Button>
          </div>
          {signed && (
            <div className="escrow-result">
              <p className="settings-text">
                Place <strong>escrow.cert</strong> next to the miner, or pass this flag:
              </p>
              <CodeBox value={escrowFlagText(signed.cert)} label="Miner flag" />
              <div className="button-row button-row-start">
                <Button variant="primary" disabled={signed.saving} onClick={() => void download()}>
                  {signed.saved ? '✓ saved' : 'Download escrow.cert'}
                </Button>
                <Button onClick={() => void copy()}>{signed.copied ? '✓ copied' : 'Copy'}</Button>
              </div>
              <p className="settings-text">
                Mine to {shortEscrowAddress(signed.address)} — the cert only verifies against it.
              </p>
            </div>
          )}
        </div>
      )}
    </SettingsSection>
  );
}
