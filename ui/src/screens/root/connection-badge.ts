// What the header's connection badge says for the engine's connection.
import type { ConnectionState } from '../../bridge';

export interface BadgeLook {
  label: 'SYNCED' | 'SYNCING' | 'CONNECTING' | 'OFFLINE';
  tone: 'good' | 'warning' | 'error';
  pulse: boolean;
}

export function connectionBadge(conn: ConnectionState, synced: boolean): BadgeLook {
  switch (conn) {
    case 'connected':
      return synced ? { label: 'SYNCED', tone: 'good', pulse: false } : { label: 'SYNCING', tone: 'warning', pulse: false };
    case 'connecting':
      return { label: 'CONNECTING', tone: 'warning', pulse: true };
    default:
      return { label: 'OFFLINE', tone: 'error', pulse: false };
  }
}
