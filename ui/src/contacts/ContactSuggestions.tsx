// The contacts matching what is typed as the destination, under the field:
// one button each, reached by Tab; choosing one fills the destination.
import type { Contact } from '../bridge';
import { shortAddress } from '../screens/receive/receive-rules';
import './contacts.css';

export interface ContactSuggestionsProps {
  matches: readonly Contact[];
  onChoose: (contact: Contact) => void;
}

export function ContactSuggestions({ matches, onChoose }: ContactSuggestionsProps) {
  if (matches.length === 0) return null;
  return (
    <ul className="contact-suggestions" aria-label="Matching contacts">
      {matches.map((contact) => (
        <li key={contact.address}>
          <button
            type="button"
            className="contact-suggestion"
            aria-label={`Pay ${contact.name}, ${contact.address}`}
            onClick={() => onChoose(contact)}
          >
            <bdi className="contact-name">{contact.name}</bdi>
            <span className="contact-address">{shortAddress(contact.address)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
