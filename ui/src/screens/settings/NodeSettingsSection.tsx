// The node and auto-lock part of the settings dialog. It edits copies:
// nothing is stored until "Save settings" hands the values to the root.

import { useState } from 'react';
import { errorText, type NodeSettings } from '../../bridge';
import { Button } from '../../widgets/Button';
import { CheckField } from '../../widgets/CheckField';
import { ErrorLine } from '../../widgets/ErrorLine';
import { SelectField } from '../../widgets/SelectField';
import { TextField } from '../../widgets/TextField';
import { WarningBox } from '../../widgets/WarningBox';
import { ConnectionTester } from './ConnectionTester';
import { DiagnosticsPanel } from './DiagnosticsPanel';
import {
  autoLockChoicesFor,
  autoLockMinutesValue,
  fieldsForNetwork,
  NETWORK_CHOICES,
  nodeForm,
  splitNodeUrl,
  type NodeFields,
} from './node-form';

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
  const [fields, setFields] = useState<NodeFields>(() => splitNodeUrl(current.url));
  const [network, setNetwork] = useState(current.networkId);
  const [minutes, setMinutes] = useState(String(autoLockMinutes));
  // Choosing a network forgets the last test result.
  const [testRound, setTestRound] = useState(0);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const form = nodeForm(fields);

  const edit = (change: Partial<NodeFields>) => setFields((before) => ({ ...before, ...change }));
  const chooseNetwork = (networkId: string) => {
    setNetwork(networkId);
    setFields((before) => fieldsForNetwork(before, networkId));
    setTestRound((round) => round + 1);
  };
  // Saved by the button only, never by Enter: a changed node locks an open
  // wallet.
  const save = async () => {
    if (!form.valid || saving) return;
    setSaving(true);
    setSaveError(null);
    try {
      await onSave({ url: form.url, networkId: network }, autoLockMinutesValue(minutes));
    } catch (failure) {
      setSaveError(errorText(failure, 'Could not save the settings.'));
    } finally {
      setSaving(false);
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
          onChange={(host) => edit({ host })}
          placeholder={HOST_PLACEHOLDER}
          error={form.hostProblem ?? undefined}
          autoComplete="off"
          autoCapitalize="off"
        />
        <TextField
          label="Port"
          value={fields.port}
          onChange={(port) => edit({ port })}
          inputMode="numeric"
          placeholder="23110"
          error={form.portProblem ?? undefined}
          autoComplete="off"
        />
      </div>
      <CheckField
        label="Secure (wss) — only if your node has TLS"
        checked={fields.secure}
        onChange={(secure) => edit({ secure })}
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
      <ConnectionTester key={testRound} url={form.url} networkId={network} enabled={form.valid} />
      <DiagnosticsPanel />
      <div className="settings-choices">
        <SelectField label="Network" value={network} options={networkChoices} onChange={chooseNetwork} />
        <SelectField
          label="Auto-lock timeout"
          value={minutes}
          options={autoLockChoicesFor(String(autoLockMinutes))}
          onChange={setMinutes}
        />
      </div>
      <ErrorLine message={saveError} />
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
