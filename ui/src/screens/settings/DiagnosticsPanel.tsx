// What the engine sees of the node and the open account, on request: the
// first thing to look at when a balance does not show.

import { useState } from 'react';
import { errorText, useBridge } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { diagnosticsLines, type DiagnosticsLine } from './diagnostics-lines';

export function DiagnosticsPanel() {
  const bridge = useBridge();
  const [running, setRunning] = useState(false);
  const [lines, setLines] = useState<DiagnosticsLine[] | null>(null);
  const [error, setError] = useState('');

  const run = async () => {
    setRunning(true);
    setError('');
    try {
      setLines(diagnosticsLines(await bridge.call('engine.diagnose')));
    } catch (failure) {
      setError(errorText(failure, 'Could not run the diagnostics.'));
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="diagnostics">
      <div className="button-row">
        <Button className="button-small" busy={running} busyLabel="Running…" onClick={() => void run()}>
          {lines ? 'Run diagnostics again' : 'Run diagnostics'}
        </Button>
        {lines && (
          <Button className="button-small" onClick={() => setLines(null)}>
            Hide diagnostics
          </Button>
        )}
      </div>
      <ErrorLine message={error} />
      {lines && (
        <dl className="diagnostics-report" aria-label="Diagnostics report">
          {lines.map(([label, value]) => (
            <div key={label} className="diagnostics-line">
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}
    </div>
  );
}
