// The "consolidate" overlay: the coins of the active address, the cost of
// merging them, and a run followed round by round. The run lives in the
// engine: closing the screen never stops it, and reopening shows where it is.

import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, useBridge, useEngineState, type ConsolidateCost } from '../../bridge';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { coinCount, coinsLeft, coinsView, type UtxoStats } from './coins-rules';
import { CoinsCard } from './CoinsCard';
import { OutcomeView } from './OutcomeView';
import { RunningView } from './RunningView';
import { StartView } from './StartView';
import './coins.css';

export function ConsolidateScreen({ onClose }: { onClose: () => void }) {
  const bridge = useBridge();
  const { consolidateRun: run } = useEngineState();
  const [stats, setStats] = useState<UtxoStats | null>(null);
  const [statsFailed, setStatsFailed] = useState(false);
  const [cost, setCost] = useState<ConsolidateCost | null>(null);
  const [estimating, setEstimating] = useState(false);
  const [accepted, setAccepted] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The run (by its start time) whose "Stop" was pressed: it reads
  // "Stopping…" at once, before the engine reports the request.
  const [stopPressedFor, setStopPressedFor] = useState<number | null>(null);
  // From "Consolidate" until the engine reports the run (or refuses it).
  const [starting, setStarting] = useState(false);
  const running = run?.running ?? false;

  const readStats = useCallback(async () => {
    try {
      setStats(await bridge.call('engine.utxoStats'));
      setStatsFailed(false);
    } catch {
      setStatsFailed(true);
    }
  }, [bridge]);

  // Read when the screen opens with no run running, and each time a run
  // stops running.
  const wasRunning = useRef<boolean | null>(null);
  useEffect(() => {
    if (!running && wasRunning.current !== false) void readStats();
    wasRunning.current = running;
  }, [running, readStats]);

  const onEstimate = async () => {
    setEstimating(true);
    setError(null);
    try {
      setCost(await bridge.call('engine.estimateConsolidateCost'));
    } catch (failure) {
      setError(errorText(failure, 'Could not estimate the cost.'));
    } finally {
      setEstimating(false);
    }
  };

  const onConsolidate = async () => {
    setError(null);
    setStats(null);
    setStarting(true);
    try {
      await bridge.call('engine.consolidate', cost ? { feeLimit: cost.feeTavi } : {});
    } catch (failure) {
      setError(errorText(failure, 'Could not consolidate.'));
    } finally {
      setStarting(false);
    }
    await readStats();
  };

  const onStop = () => {
    if (run) setStopPressedFor(run.startedAt);
    bridge.call('engine.stopConsolidate').catch(() => undefined);
  };

  const onAgain = () => {
    bridge.call('engine.clearConsolidateRun').catch(() => undefined);
    setCost(null);
    setAccepted(false);
    setError(null);
    void readStats();
  };

  const onDone = () => {
    bridge.call('engine.clearConsolidateRun').catch(() => undefined);
    onClose();
  };

  const count = coinCount(run, stats);
  const view = coinsView(run);
  return (
    <OverlayFrame title="Consolidate UTXOs" size="lg" onClose={onClose}>
      <div className="coins-screen">
        <CoinsCard stats={stats} statsFailed={statsFailed} run={run} coinCount={count} onRetry={() => void readStats()} />
        {view === 'running' && run ? (
          <RunningView
            run={run}
            stopping={run.stopRequested || stopPressedFor === run.startedAt}
            onBackground={onClose}
            onStop={onStop}
          />
        ) : view === 'outcome' && run ? (
          <OutcomeView run={run} coinsLeft={coinsLeft(run, stats)} onAgain={onAgain} onDone={onDone} />
        ) : (
          <StartView
            coinCount={count}
            cost={cost}
            estimating={estimating}
            starting={starting}
            accepted={accepted}
            error={error}
            onEstimate={() => void onEstimate()}
            onAccepted={setAccepted}
            onCancel={onClose}
            onConsolidate={() => void onConsolidate()}
          />
        )}
      </div>
    </OverlayFrame>
  );
}
