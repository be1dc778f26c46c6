// The confirm and sending steps: what the estimate was made for, its fee and
// total, a second confirmation for a large priority fee, then "Back" and
// "Confirm & send".

import { formatTavi } from '../../format/amount';
import { Button } from '../../widgets/Button';
import { CheckField } from '../../widgets/CheckField';
import { ErrorLine } from '../../widgets/ErrorLine';
import { WarningBox } from '../../widgets/WarningBox';
import { DestinationText } from './DestinationText';
import { priorityFeeNeedsConfirmation, type FeeEstimate, type PendingSend } from './send-rules';

export interface SendSummaryProps {
  pending: PendingSend;
  /** The contact's name when the destination is one. */
  contactName?: string;
  /** The message of the payment request being paid. */
  note: string | null;
  estimate: FeeEstimate;
  sending: boolean;
  error: string | null;
  priorityFeeConfirmed: boolean;
  onPriorityFeeConfirmed: (confirmed: boolean) => void;
  onBack: () => void;
  onConfirm: () => void;
}

export function SendSummary(props: SendSummaryProps) {
  const { pending, note, estimate, sending, error, priorityFeeConfirmed, onPriorityFeeConfirmed, onBack, onConfirm } = props;
  const feeNeedsConfirmation = priorityFeeNeedsConfirmation(pending);
  return (
    <div className="form-stack">
      <dl className="send-summary" aria-label="Payment summary">
        <div className="send-summary-row send-summary-to">
          <dt>To</dt>
          <dd>
            {props.contactName ? <bdi className="send-contact-name">{props.contactName}</bdi> : null}
            <DestinationText address={pending.destination} />
          </dd>
        </div>
        {note !== null ? (
          <div className="send-summary-row send-summary-note">
            <dt>Note</dt>
            <dd>
              <bdi>{note}</bdi>
            </dd>
          </div>
        ) : null}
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
      {feeNeedsConfirmation ? (
        <WarningBox>
          <p>
            The priority fee of {formatTavi(pending.priorityFeeTavi)} TVO is more than 10 % of the amount or more
            than 10 TVO. It is paid to the network on top of the minimum fee and is not returned.
          </p>
          <CheckField
            label={`Yes, pay a priority fee of ${formatTavi(pending.priorityFeeTavi)} TVO.`}
            checked={priorityFeeConfirmed}
            disabled={sending}
            onChange={onPriorityFeeConfirmed}
          />
        </WarningBox>
      ) : null}
      <ErrorLine message={error} />
      <div className="button-row button-row-split">
        <Button onClick={onBack} disabled={sending}>
          Back
        </Button>
        <Button
          variant="primary"
          onClick={onConfirm}
          busy={sending}
          busyLabel="Sending…"
          disabled={feeNeedsConfirmation && !priorityFeeConfirmed}
          autoFocus={!feeNeedsConfirmation}
        >
          Confirm &amp; send
        </Button>
      </div>
    </div>
  );
}
