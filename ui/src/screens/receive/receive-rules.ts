// The receive screen's rules, free of React: labels of the address list and
// of "New address", the other-addresses section's lines, and the payment
// request made from an amount and a message.

import { errorText } from '../../bridge';
import { formatTavi, groupThousands, parseAmountText } from '../../format/amount';
import { hasControlCharacters, MAX_REQUEST_MESSAGE_CHARS, paymentUri } from '../../format/payment-uri';

/** A wallet keeps at most this many receive addresses. */
export const MAX_RECEIVE_ADDRESSES = 3;

/** First 10 characters, "…", last 6. */
export function shortAddress(address: string): string {
  return address.length <= 16 ? address : `${address.slice(0, 10)}…${address.slice(-6)}`;
}

/** "New address" as it reads, whether it may be pressed, and its tooltip. */
export function newAddressButton(deriving: boolean, canAdd: boolean): {
  label: string;
  disabled: boolean;
  tooltip: string;
} {
  const tooltip = canAdd
    ? `Create another receive address (max ${MAX_RECEIVE_ADDRESSES})`
    : `Maximum of ${MAX_RECEIVE_ADDRESSES} addresses reached`;
  if (deriving) return { label: 'Deriving…', disabled: true, tooltip };
  if (!canAdd) return { label: 'Max reached', disabled: true, tooltip };
  return { label: 'New address', disabled: false, tooltip };
}

/** The other-addresses toggle line. */
export function otherAddressesToggle(open: boolean, alias: string | null | undefined): string {
  const name = alias && alias.trim() !== '' ? `“${alias}”` : 'this wallet';
  return `${open ? '− ' : '+ '}Other addresses in ${name}`;
}

/** The section's rows: every loaded entry but the active receive address. */
export function otherAddressRows<T extends { address: string }>(entries: T[], active: string | null): T[] {
  return entries.filter((entry) => entry.address !== active);
}

export type RequestOutcome =
  | { ok: true; uri: string; amountLine: string }
  /** `error` is null while the amount is still blank. */
  | { ok: false; amountError: string | null; messageError: string | null };

/** The request for `amountText` TVO and an optional `message` to `address`,
 *  or why there is none yet. */
export function paymentRequestOf(address: string, amountText: string, message: string): RequestOutcome {
  const trimmed = message.trim();
  let messageError: string | null = null;
  if (trimmed.length > MAX_REQUEST_MESSAGE_CHARS) {
    messageError = `A message has at most ${MAX_REQUEST_MESSAGE_CHARS} characters.`;
  } else if (hasControlCharacters(trimmed)) {
    messageError = 'A message cannot hold tabs or other control characters.';
  }
  let amountError: string | null = null;
  let amountTavi = 0n;
  if (amountText.trim() !== '') {
    try {
      amountTavi = parseAmountText(amountText);
      if (amountTavi === 0n) amountError = 'Amount must be greater than 0.';
    } catch (error) {
      amountError = errorText(error, 'Invalid amount.');
    }
  }
  if (amountText.trim() === '' || amountError || messageError) return { ok: false, amountError, messageError };
  return {
    ok: true,
    uri: paymentUri({ address, amountTavi, message: trimmed === '' ? null : trimmed }),
    amountLine: `${groupThousands(formatTavi(amountTavi))} TVO`,
  };
}
