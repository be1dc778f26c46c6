// The open wallet's contacts on the wallets screen: each name with its
// address and "Remove", and a form that adds one from a pasted address
// (checked for the active network like any destination).

import { useId, useState } from 'react';
import { errorText } from '../bridge';
import { Button } from '../widgets/Button';
import { ErrorLine } from '../widgets/ErrorLine';
import { TextField } from '../widgets/TextField';
import { useContacts } from './use-contacts';
import './contacts.css';

export function ContactsSection() {
  const { contacts, save } = useContacts();
  const [name, setName] = useState('');
  const [address, setAddress] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const headingId = useId();

  const run = async (work: () => Promise<unknown>, fallback: string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      return true;
    } catch (failure) {
      setError(errorText(failure, fallback));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const add = async () => {
    if (name.trim() === '' || address.trim() === '') return;
    if (await run(() => save(address, name), 'Could not save the contact.')) {
      setName('');
      setAddress('');
    }
  };

  return (
    <section className="wallet-contacts" aria-labelledby={headingId}>
      <h3 id={headingId} className="settings-section-title">
        Contacts
      </h3>
      {contacts.length === 0 ? (
        <p className="receive-note">No contacts yet. Add one here, or after a payment on Send.</p>
      ) : (
        <ul className="contacts-list">
          {contacts.map((contact) => (
            <li key={contact.address} className="contacts-entry">
              <bdi className="contact-name">{contact.name}</bdi>
              <Button
                className="button-small"
                disabled={busy}
                aria-label={`Remove the contact ${contact.name}`}
                onClick={() => void run(() => save(contact.address, ''), 'Could not remove the contact.')}
              >
                Remove
              </Button>
              <code>{contact.address}</code>
            </li>
          ))}
        </ul>
      )}
      <form
        className="contacts-form"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <TextField label="Contact name" value={name} onChange={setName} maxLength={64} autoComplete="off" />
        <TextField
          label="Contact address"
          value={address}
          onChange={setAddress}
          autoComplete="off"
          autoCapitalize="off"
          placeholder="Paste an address"
        />
        <ErrorLine message={error} />
        <div>
          <Button type="submit" disabled={name.trim() === '' || address.trim() === ''} busy={busy} busyLabel="Saving…">
            Add contact
          </Button>
        </div>
      </form>
    </section>
  );
}
