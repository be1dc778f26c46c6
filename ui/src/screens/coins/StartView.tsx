// Before a run: what consolidation does, the estimate to accept, and
// "Consolidate".

import type { ConsolidateCost } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { consolidateBlocker } from './coins-rules';
import { EstimatedCost } from './EstimatedCost';

export interface StartViewProps {
  coinCount: number;
  cost: ConsolidateCost | null;
  estimating: boolean;
  /** "Consolidate" was pressed and the run has not shown up yet. */
  starting: boolean;
  accepted: boolean;
  error: string | null;
  onEstimate: () => void;
  onAccepted: (accepted: boolean) => void;
  onCancel: () => void;
  onConsolidate: () => void;
}

export function StartView(props: StartViewProps) {
  const { coinCount, cost, estimating, starting, accepted, error } = props;
  const blocker = consolidateBlocker(coinCount, cost, accepted);
  return (
    <div className="form-stack">
      <p className="coins-text">
        Combines your many small UTXOs into one by sending them back to yourself. Handy for mining payouts. It runs in
        rounds: each round sweeps everything it can in parallel, so even a very large wallet finishes in a few rounds.
      </p>
      {cost ? (
        <EstimatedCost cost={cost} accepted={accepted} onAccepted={props.onAccepted} />
      ) : (
        <Button
          variant="primary"
          wide
          onClick={props.onEstimate}
          disabled={coinCount <= 1}
          busy={estimating}
          busyLabel="Estimating…"
        >
          Estimate what this will cost
        </Button>
      )}
      <ErrorLine message={error} />
      <div className="button-row">
        <Button onClick={props.onCancel}>Cancel</Button>
        <Button
          variant="primary"
          onClick={props.onConsolidate}
          disabled={blocker !== null}
          title={blocker ?? undefined}
          busy={starting}
          busyLabel="Consolidating…"
        >
          {coinCount <= 1 ? 'Nothing to do' : 'Consolidate'}
        </Button>
      </div>
    </div>
  );
}
