// After a run that sent transactions or failed: how it ended, what it cost,
// what is left, and its transaction ids.

import type { ConsolidateRun } from '../../bridge';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { WarningBox } from '../../widgets/WarningBox';
import { coinsLeftText, listedTxids, outcomeHeading, outcomeSummary } from './coins-rules';

export interface OutcomeViewProps {
  run: ConsolidateRun;
  coinsLeft: number | null;
  onAgain: () => void;
  onDone: () => void;
}

export function OutcomeView({ run, coinsLeft, onAgain, onDone }: OutcomeViewProps) {
  const { shown, more } = listedTxids(run.txids);
  const nothingLeft = coinsLeft !== null && coinsLeft <= 1;
  return (
    <div className="form-stack">
      <h3 className={`coins-outcome-heading${run.phase === 'failed' ? ' coins-outcome-failed' : ''}`}>
        {outcomeHeading(run)}
      </h3>
      <p className="coins-text">
        {outcomeSummary(run)} {coinsLeftText(coinsLeft)} The consolidated balance becomes spendable after it matures.
      </p>
      {run.lastError ? (
        <WarningBox tone="error">
          <p className="coins-note-scroll">{run.lastError}</p>
        </WarningBox>
      ) : null}
      {shown.length > 0 ? (
        <div className="coins-txids" role="region" aria-label="Transaction ids" tabIndex={0}>
          {shown.map((txid) => (
            <CodeBox key={txid} value={txid} label="Transaction id" />
          ))}
          {more ? <p className="coins-more">{more}</p> : null}
        </div>
      ) : null}
      <div className="button-row">
        <Button
          onClick={onAgain}
          disabled={nothingLeft}
          title={nothingLeft ? 'Nothing left to consolidate' : undefined}
        >
          Consolidate again
        </Button>
        <Button variant="primary" onClick={onDone}>
          Done
        </Button>
      </div>
    </div>
  );
}
