// While a run runs: what it does, its last note, "Run in background" and
// "Stop".

import type { ConsolidateRun } from '../../bridge';
import { Button } from '../../widgets/Button';
import { WarningBox } from '../../widgets/WarningBox';

export interface RunningViewProps {
  run: ConsolidateRun;
  stopping: boolean;
  onBackground: () => void;
  onStop: () => void;
}

export function RunningView({ run, stopping, onBackground, onStop }: RunningViewProps) {
  return (
    <div className="form-stack">
      <p className="coins-text">
        Consolidating. This keeps running if you close this window; reopen it any time to see where it is. Stopping
        finishes the transaction in flight and then halts; UTXOs already swept stay swept.
      </p>
      {run.lastError ? (
        <WarningBox>
          <p className="coins-note-scroll">{run.lastError}</p>
        </WarningBox>
      ) : null}
      <div className="button-row">
        <Button onClick={onBackground}>Run in background</Button>
        <Button variant="danger" onClick={onStop} busy={stopping} busyLabel="Stopping…">
          Stop
        </Button>
      </div>
    </div>
  );
}
