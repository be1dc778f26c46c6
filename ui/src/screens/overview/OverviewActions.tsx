// The overview's buttons, each opening its screen over the home screen.
// Sending and inference need a ready node; "Consolidate" only shows when
// there is a mature balance to merge.
import type { ConnectionState } from '../../bridge';
import { Button } from '../../widgets/Button';
import { nodeReady, nodeWarning, showsConsolidate } from './node-status';

export type OverviewOverlay = 'send' | 'receive' | 'consolidate' | 'addresses' | 'chat';

export interface OverviewActionsProps {
  conn: ConnectionState;
  synced: boolean;
  matureTavi: bigint;
  onOpen: (overlay: OverviewOverlay) => void;
}

const NOT_READY = 'Connect to a node first';

export function OverviewActions({ conn, synced, matureTavi, onOpen }: OverviewActionsProps) {
  const ready = nodeReady(conn, synced);
  const warning = nodeWarning(conn, synced);
  return (
    <div className="actions">
      <div className="actions-pair">
        <Button variant="primary" disabled={!ready} title={ready ? undefined : NOT_READY} onClick={() => onOpen('send')}>
          Send
        </Button>
        <Button variant="primary" onClick={() => onOpen('receive')}>
          Receive
        </Button>
      </div>
      <Button wide disabled={!ready} title={ready ? undefined : NOT_READY} onClick={() => onOpen('chat')}>
        Ask the network · AI inference
      </Button>
      {warning && <p className="actions-warning">{warning}</p>}
      {showsConsolidate(conn, synced, matureTavi) && (
        <Button
          wide
          title="Combine many small UTXOs into fewer (handy for mining payouts)"
          onClick={() => onOpen('consolidate')}
        >
          Consolidate
        </Button>
      )}
      <Button wide title="See your addresses and switch the active account" onClick={() => onOpen('addresses')}>
        Addresses
      </Button>
    </div>
  );
}
