// "Authorise a miner": signs the miner's escrow key with the key of the
// active receive address, and hands the certificate over as a flag or as the
// file escrow.cert. Nothing is stored; signing again gives an equally valid
// certificate.

import { useState } from 'react';
import { errorText, invokeHost, useBridge, useEngineState } from '../../bridge';
import { copyText } from '../../host/clipboard';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { TextField } from '../../widgets/TextField';
import { canAuthorise, escrowFlagText, shortEscrowAddress } from './escrow-rules';
import { SettingsSection } from './SettingsSection';

const intro = (short: string) =>
  'From the H6 hardfork a miner must prove it works for your address. Paste the escrow key it prints at startup — ' +
  `signed once, valid as long as you keep that pair. The cert is bound to the active receive address (${short}).`;

interface Signed {
  cert: string;
  address: string;
}

export function EscrowPanel() {
  const bridge = useBridge();
  const { receiveAddress } = useEngineState();
  const [open, setOpen] = useState(false);
  // After folding, focus goes back to the button that opens the panel.
  const [folded, setFolded] = useState(false);
  const [field, setField] = useState('');
  const [signed, setSigned] = useState<Signed | null>(null);
  const [error, setError] = useState('');
  const [copied, setCopied] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);

  const close = () => {
    setOpen(false);
    setFolded(true);
    setField('');
    setSigned(null);
    setError('');
    setCopied(false);
    setSaved(false);
  };

  const authorise = async () => {
    if (!canAuthorise(field)) return;
    setError('');
    setSigned(null);
    setCopied(false);
    setSaved(false);
    try {
      setSigned(await bridge.call('engine.signEscrowDelegation', { escrowKey: field }));
    } catch (failure) {
      setError(errorText(failure, 'Could not sign the delegation.'));
    }
  };

  const copy = async () => {
    if (signed && (await copyText(escrowFlagText(signed.cert)))) setCopied(true);
  };

  // The window's save dialog stays open while the call waits; one at a time.
  const download = async () => {
    if (!signed || saving) return;
    setError('');
    setSaving(true);
    try {
      if (await invokeHost('save_escrow_cert', { cert: signed.cert }, bridge)) setSaved(true);
    } catch {
      setError('Could not save escrow.cert. Copy the flag instead.');
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingsSection title="Authorise a miner">
      <p className="settings-text">{intro(shortEscrowAddress(receiveAddress))}</p>
      {!open ? (
        <div>
          <Button autoFocus={folded} onClick={() => setOpen(true)}>
            Authorise a miner
          </Button>
        </div>
      ) : (
        <div className="settings-form">
          <TextField
            autoFocus
            label="Escrow key printed by the miner (64 hex)"
            className="mono-input"
            value={field}
            onChange={setField}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void authorise();
            }}
            placeholder="66aef947…"
            autoComplete="off"
            autoCapitalize="off"
          />
          <ErrorLine message={error} />
          <div className="button-row button-row-start">
            <Button onClick={close} aria-label="Close miner authorisation">
              Close
            </Button>
            <Button variant="primary" disabled={!canAuthorise(field)} onClick={() => void authorise()}>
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
                <Button variant="primary" disabled={saving} onClick={() => void download()}>
                  {saved ? '✓ saved' : 'Download escrow.cert'}
                </Button>
                <Button onClick={() => void copy()}>{copied ? '✓ copied' : 'Copy'}</Button>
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
