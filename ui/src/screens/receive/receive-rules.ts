// The receive screen's rules, free of React: labels of the address list and
// of "New address", and the other-addresses section's lines.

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
