// What the destination field makes of a typed, pasted or scanned text: an
// address as it is, a bare payload with the network's prefix put in front,
// or a payment request that also fills the amount and a note.

import { formatTavi } from '../../format/amount';
import { parsePaymentText } from '../../format/payment-uri';
import { cleanDestination } from './send-rules';

/** The shortest payload an address has. */
const MIN_PAYLOAD_CHARS = 61;

export type DestinationInput =
  | { kind: 'address'; destination: string }
  | { kind: 'request'; destination: string; amountText: string | null; note: string | null }
  | { kind: 'refused'; destination: string; error: string };

/** Reads the field's new text. `prefix` is the active network's address
 *  prefix. Only a text with a query is read as a request: while an address
 *  is typed, it stays as typed until its payload is whole. */
export function readDestinationInput(typed: string, prefix: string): DestinationInput {
  if (!typed.includes('?')) {
    const destination = cleanDestination(typed);
    const bare = !destination.includes(':') && destination.length >= MIN_PAYLOAD_CHARS && /^[a-z0-9]+$/u.test(destination);
    return { kind: 'address', destination: bare ? `${prefix}:${destination}` : destination };
  }
  const parsed = parsePaymentText(typed, prefix);
  if (!parsed.ok) return { kind: 'refused', destination: typed.trim(), error: parsed.error };
  const { address, amountTavi, message } = parsed.request;
  return {
    kind: 'request',
    destination: address,
    amountText: amountTavi === null ? null : formatTavi(amountTavi),
    note: message,
  };
}
