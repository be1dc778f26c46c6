// Texts of the "Authorise a miner" panel that depend on the certificate and
// the address it is bound to.

/** The address cut to its first 14 and last 6 characters around "…"; empty
 *  without an address. */
export function shortEscrowAddress(address: string | null | undefined): string {
  if (!address) return '';
  if (address.length <= 20) return address;
  return `${address.slice(0, 14)}…${address.slice(-6)}`;
}

/** What the miner is started with. */
export function escrowFlagText(cert: string): string {
  return `--escrow-cert ${cert}`;
}

/** "Authorise →" needs something pasted; the engine judges the key itself. */
export function canAuthorise(escrowKeyField: string): boolean {
  return escrowKeyField.trim() !== '';
}
