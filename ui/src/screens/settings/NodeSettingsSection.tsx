// The node and auto-lock part of the settings dialog. It edits copies:
// nothing is stored until "Save settings" hands the values to the root.

import { useReducer } from 'react';
import { errorText, type NodeSettings } from '../../bridge';
import { Button } from '../../widgets/Button';
import { CheckField } from '../../widgets/CheckField';
import { ErrorLine } from '../../widgets/ErrorLine';
import { SelectField } from '../../widgets/SelectField';
import { TextField } from '../../widgets/TextField';
import { WarningBox } from '../../widgets/WarningBox';
import { ConnectionTester } from './ConnectionTester';
import { DiagnosticsPanel } from './DiagnosticsPanel';
import { autoLockChoicesFor, autoLockMinutesValue, NETWORK_CHOICES, nodeForm, type NodeFields } from './node-form';
import { nodeSettingsStep, startEditing } from './node-settings-steps';

export interface NodeSettingsSectionProps {
  current: NodeSettings;
  autoLockMinutes: number;
  /** Rejects with the failure when the settings could not be stored; the
   *  section then shows its message and stays. */
  onSave: (settings: NodeSettings, autoLockMinutes: number) => Promise<void>;
  onClose: () => void;
}

const HOST_PLACEHOLDER = '127.0.0.1  ·  node.example.com';

export function NodeSettingsSection({ current, autoLockMinutes, onSave, onClose }: NodeSettingsSectionProps) {
  const [edit, dispatch] = useReducer(nodeSettingsStep, null, () => startEditing(current, autoLockMinutes));
  const { fields, network, minutes } = edit;
  const saving = edit.save.step === 'saving';
  const form = nodeForm(fields);

  const edited = (change: Partial<NodeFields>) => dispatch({ type: 'edited', change });
  const chooseNetwork = (networkId: string) => dispatch({ type: 'networkChosen', networkId });
  // Saved by the button only, never by Enter: a changed node locks an open
  // wallet.
  const save = async () => {
    if (!form.valid || saving) return;
    dispatch({ type: 'saving' });
    try {
      await onSave({ url: form.url, networkId: network }, autoLockMinutesValue(minutes));
      dispatch({ type: 'saved' });
    } catch (failure) {
      dispatch({ type: 'saveFailed', error: errorText(failure, 'Could not save the settings.') });
    }
  };

  const networkChoices = NETWORK_CHOICES.some((c) => c.value === network)
    ? NETWORK_CHOICES
    : [{ value: network, label: network }, ...NETWORK_CHOICES];

  return (
    <div className="settings-node">
      <div className="settings-node-address">
        <TextField
          label="Node IP / host"
          value={fields.host}
          onChange={(host) => edited({ host })}
          placeholder={HOST_PLACEHOLDER}
          error={form.hostProblem ?? undefined}
          autoComplete="off"
          autoCapitalize="off"
        />
        <TextField
          label="Port"
          value={fields.port}
          onChange={(port) => edited({ port })}
          inputMode="numeric"
          placeholder="23110"
          error={form.portProblem ?? undefined}
          autoComplete="off"
        />
      </div>
      <CheckField
        label="Secure (wss) — only if your node has TLS"
        checked={fields.secure}
        onChange={(secure) => edited({ secure })}
      />
      {form.insecureRemote && (
        <WarningBox>
          Remote nodes require a secure connection. Enable “Secure (wss)”, or run a local node at 127.0.0.1 (e.g. via
          an SSH tunnel).
        </WarningBox>
      )}
      <p className="settings-hint">
        Connects to <mark className="settings-url">{form.shownUrl}</mark>. The node must run with{' '}
        <code>--utxoindex</code>.
      </p>
      <ConnectionTester key={edit.testRound} url={form.url} networkId={network} enabled={form.valid} />
      <DiagnosticsPanel />
      <div className="settings-choices">
        <SelectField label="Network" value={network} options={networkChoices} onChange={chooseNetwork} />
        <SelectField
          label="Auto-lock timeout"
          value={minutes}
          options={autoLockChoicesFor(String(autoLockMinutes))}
          onChange={(chosen) => dispatch({ type: 'minutesChosen', minutes: chosen })}
        />
      </div>
      <ErrorLine message={edit.save.step === 'failed' ? edit.save.error : null} />
      <div className="button-row">
        <Button variant="ghost" onClick={onClose}>
          Close
        </Button>
        <Button variant="primary" disabled={!form.valid} busy={saving} busyLabel="Saving…" onClick={() => void save()}>
          Save settings
        </Button>
      </div>
    </div>
  );
}
