// The node connection in one word and a coloured dot, in the header of home.
import type { ConnectionState } from '../../bridge';
import { Dot } from '../../widgets/Dot';
import { connectionBadge } from './connection-badge';

export function ConnectionBadge({ conn, synced }: { conn: ConnectionState; synced: boolean }) {
  const look = connectionBadge(conn, synced);
  return (
    <div className={`connection-badge connection-badge-${look.tone}`} role="status" aria-label="Node connection">
      <Dot tone={look.tone} pulse={look.pulse} />
      <span>{look.label}</span>
    </div>
  );
}
