// The done step: every transaction id the send returned, in full, and for
// an address that is no contact yet, a name to keep it under.

import { useState } from 'react';
import { errorText } from '../../bridge';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { TextField } from '../../widgets/TextField';

export interface SendDoneProps {
  txids: string[];
  /** The destination's contact name, when it has one. */
  contactName: string | undefined;
  /** Keeps the destination as a contact; answers the name kept. */
  onSaveContact: (name: string) => Promise<string>;
  onDone: () => void;
}

export function SendDone({ txids, contactName, onSaveContact, onDone }: SendDoneProps) {
  const [name, setName] = useState('');
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const save = async () => {
    if (saving || name.trim() === '') return;
    setSaving(true);
    setError(null);
    try {
      setSaved(await onSaveContact(name));
    } catch (failure) {
      setError(errorText(failure, 'Could not save the contact.'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="form-stack">
      <p className="send-done-heading" role="status">
        Sent ✓
      </p>
      <p className="send-done-line">
        {txids.length === 1 ? 'Transaction submitted:' : `${txids.length} transactions submitted:`}
      </p>
      {txids.map((txid) => (
        <CodeBox key={txid} value={txid} label="Transaction id" copyable />
      ))}
      {saved !== null ? (
        <p className="send-done-line" role="status">
          Saved as the contact “<bdi>{saved}</bdi>”.
        </p>
      ) : contactName === undefined ? (
        <form
          className="send-save-contact"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <TextField
            label="Save this address as a contact (optional)"
            value={name}
            onChange={setName}
            placeholder="Name"
            maxLength={64}
            autoComplete="off"
          />
          <ErrorLine message={error} />
          <div>
            <Button type="submit" disabled={name.trim() === ''} busy={saving} busyLabel="Saving…">
              Save contact
            </Button>
          </div>
        </form>
      ) : null}
      <div className="button-row">
        <Button variant="primary" onClick={onDone} autoFocus>
          Done
        </Button>
      </div>
    </div>
  );
}
