// The cost estimate the user must accept before a run.

import type { ConsolidateCost } from '../../bridge';
import { formatTavi } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';
import { CheckField } from '../../widgets/CheckField';

export interface EstimatedCostProps {
  cost: ConsolidateCost;
  accepted: boolean;
  onAccepted: (accepted: boolean) => void;
}

export function EstimatedCost({ cost, accepted, onAccepted }: EstimatedCostProps) {
  const fee = formatTavi(taviOf(cost.feeTavi));
  return (
    <section className="coins-cost" aria-labelledby="coins-cost-heading">
      <h3 id="coins-cost-heading">Estimated cost</h3>
      <dl className="coins-cost-rows">
        <div>
          <dt>UTXOs to sweep</dt>
          <dd>{cost.utxoCount}</dd>
        </div>
        <div>
          <dt>Transactions needed</dt>
          <dd>{cost.txCount}</dd>
        </div>
        <div>
          <dt>Rounds</dt>
          <dd>{cost.rounds}</dd>
        </div>
        {cost.runs > 1 ? (
          <div>
            <dt>Runs</dt>
            <dd>{cost.runs}</dd>
          </div>
        ) : null}
        <div className="coins-cost-fee">
          <dt>Total network fee</dt>
          <dd>{fee} TVO</dd>
        </div>
      </dl>
      <p className="coins-small">
        An upper bound: immature mining rewards are skipped this run, so the real total can be lower. Each transaction
        pays the network minimum, and the count is set by the per-transaction input limit, not by us.
      </p>
      {cost.runs > 1 ? (
        <p className="coins-small">
          Each run sends at most {cost.txsPerRun} transactions, then stops. Run Consolidate again to continue; you can
          stop after any run.
        </p>
      ) : null}
      <CheckField
        label={`I accept paying up to ${fee} TVO in network fees.`}
        checked={accepted}
        onChange={onAccepted}
      />
    </section>
  );
}
