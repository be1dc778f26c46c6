// Which contacts the Send screen offers for what is typed, and the name of
// the address being paid.

import type { Contact } from '../bridge';

/** Send offers at most this many contacts at once. */
export const MAX_SUGGESTIONS = 5;

/** Contacts whose name or address holds the typed text (case folded), names
 *  that begin with it first, then by name; none for blank text or once the
 *  text is a contact's address. */
export function matchingContacts(contacts: readonly Contact[], typed: string): Contact[] {
  const text = typed.trim().toLowerCase();
  if (text === '' || contacts.some((contact) => contact.address.toLowerCase() === text)) return [];
  const starts = (contact: Contact) => (contact.name.toLowerCase().startsWith(text) ? 0 : 1);
  return contacts
    .filter((contact) => contact.name.toLowerCase().includes(text) || contact.address.toLowerCase().includes(text))
    .sort((a, b) => starts(a) - starts(b) || a.name.localeCompare(b.name))
    .slice(0, MAX_SUGGESTIONS);
}

/** The name of the contact whose address this is (blanks around ignored). */
export function contactNameFor(contacts: readonly Contact[], address: string): string | undefined {
  const wanted = address.trim();
  return contacts.find((contact) => contact.address === wanted)?.name;
}
