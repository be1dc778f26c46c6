// The confirm and sending steps: what the estimate was made for, its fee and
// total, then "Back" and "Confirm & send".

import { formatTavi } from '../../format/amount';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { DestinationText } from './DestinationText';
import type { FeeEstimate, PendingSend } from './send-rules';

export interface SendSummaryProps {
  pending: PendingSend;
  estimate: FeeEstimate;
  sending: boolean;
  error: string | null;
  onBack: () => void;
  onConfirm: () => void;
}

export function SendSummary({ pending, estimate, sending, error, onBack, onConfirm }: SendSummaryProps) {
  return (
    <div className="form-stack">
      <dl className="send-summary" aria-label="Payment summary">
        <div className="send-summary-row send-summary-to">
          <dt>To</dt>
          <dd>
            <DestinationText address={pending.destination} />
          </dd>
        </div>
        <div className="send-summary-row">
          <dt>Amount</dt>
          <dd>{formatTavi(pending.amountTavi)} TVO</dd>
        </div>
        <div className="send-summary-row">
          <dt>Network fee (est.)</dt>
          <dd>{formatTavi(estimate.feeTavi)} TVO</dd>
        </div>
        <div className="send-summary-row send-summary-total">
          <dt>Total (est.)</dt>
          <dd>{formatTavi(estimate.totalTavi)} TVO</dd>
        </div>
      </dl>
      <ErrorLine message={error} />
      <div className="button-row button-row-split">
        <Button onClick={onBack} disabled={sending}>
          Back
        </Button>
        <Button variant="primary" onClick={onConfirm} busy={sending} busyLabel="Sending…" autoFocus>
          Confirm &amp; send
        </Button>
      </div>
    </div>
  );
}
