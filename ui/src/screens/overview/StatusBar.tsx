// The top bar of the overview: the node connection, the wallet scan or the
// node's DAA score, and "Refresh".
import type { ConnectionState } from '../../bridge';
import { Dot } from '../../widgets/Dot';
import { connectionLine, scanOrDaaText } from './node-status';

export interface StatusBarProps {
  conn: ConnectionState;
  synced: boolean;
  scanning: boolean;
  nodeDaa: string | null;
  loading: boolean;
  onRefresh: () => void;
}

export function StatusBar({ conn, synced, scanning, nodeDaa, loading, onRefresh }: StatusBarProps) {
  const line = connectionLine(conn, synced);
  const right = scanOrDaaText(scanning, nodeDaa);
  return (
    <div className="status-bar">
      <p className={`status-conn tone-${line.tone}`} role="status">
        <Dot tone={line.tone} pulse={line.pulse} />
        <span>{line.text}</span>
      </p>
      <div className="status-right">
        {right && <span className="status-daa">{right}</span>}
        <button
          type="button"
          className="status-refresh"
          title="Re-read balances from the node and the transaction history from the explorer"
          aria-busy={loading || undefined}
          onClick={onRefresh}
        >
          Refresh
          <Dot tone={loading ? 'good' : 'neutral'} pulse={loading} />
        </button>
      </div>
    </div>
  );
}
