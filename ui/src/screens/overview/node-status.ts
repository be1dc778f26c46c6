// The overview's reading of the node connection: the status bar text, when
// the wallet may send, the warning under the buttons and the box for a node
// without a UTXO index.

import type { ConnectionState } from '../../bridge';
import type { DotTone } from '../../widgets/Dot';

export interface ConnectionLine {
  text: string;
  tone: DotTone;
  pulse: boolean;
}

export function connectionLine(conn: ConnectionState, synced: boolean): ConnectionLine {
  if (conn === 'connected') {
    return synced
      ? { text: 'connected · node synced', tone: 'good', pulse: false }
      : { text: 'connected · node syncing…', tone: 'warning', pulse: false };
  }
  if (conn === 'connecting') return { text: 'connecting…', tone: 'warning', pulse: true };
  return { text: 'disconnected', tone: 'error', pulse: false };
}

/** Sending, inference and consolidation need a connected, synced node. */
export function nodeReady(conn: ConnectionState, synced: boolean): boolean {
  return conn === 'connected' && synced;
}

/** The warning under the buttons while the node is not ready, else null. */
export function nodeWarning(conn: ConnectionState, synced: boolean): string | null {
  if (nodeReady(conn, synced)) return null;
  return conn === 'connected'
    ? 'Node is still syncing. Sending is disabled until it catches up.'
    : 'Not connected. Sending is disabled.';
}

/** Only a connected node that has said it has no UTXO index gets the box; an
 *  index not yet read does not. */
export function showsUtxoIndexBox(conn: ConnectionState, hasUtxoIndex: boolean | null): boolean {
  return conn === 'connected' && hasUtxoIndex === false;
}

/** The right side of the status bar: "scanning wallet…", "DAA {score}", or
 *  nothing. */
export function scanOrDaaText(scanning: boolean, nodeDaa: string | null): string {
  if (scanning) return 'scanning wallet…';
  return nodeDaa ? `DAA ${nodeDaa}` : '';
}

/** "Consolidate" shows only on a ready node with a mature balance. */
export function showsConsolidate(conn: ConnectionState, synced: boolean, matureTavi: bigint): boolean {
  return nodeReady(conn, synced) && matureTavi > 0n;
}
