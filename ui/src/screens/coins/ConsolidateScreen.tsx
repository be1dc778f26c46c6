// The "consolidate" overlay: the coins of the active address, the cost of
// merging them, and a run followed round by round. The run lives in the
// engine: closing the screen never stops it, and reopening shows where it is.

import { useCallback, useEffect, useReducer, useRef } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { coinCount, coinsLeft, coinsView } from './coins-rules';
import { CoinsCard } from './CoinsCard';
import { coinsStep, INITIAL_COINS_SCREEN, statsOf } from './consolidate-steps';
import { OutcomeView } from './OutcomeView';
import { RunningView } from './RunningView';
import { StartView } from './StartView';
import './coins.css';

export function ConsolidateScreen({ onClose }: { onClose: () => void }) {
  const bridge = useBridge();
  const { consolidateRun: run } = useEngineState();
  const [screen, dispatch] = useReducer(coinsStep, INITIAL_COINS_SCREEN);
  const { start } = screen;
  const stats = statsOf(screen.coins);
  const running = run?.running ?? false;

  const readStats = useCallback(async () => {
    try {
      dispatch({ type: 'coinsRead', stats: await bridge.call('engine.utxoStats') });
    } catch {
      dispatch({ type: 'coinsUnread' });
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
    dispatch({ type: 'estimating' });
    try {
      dispatch({ type: 'priced', cost: await bridge.call('engine.estimateConsolidateCost') });
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, 'Could not estimate the cost.') });
    }
  };

  const onConsolidate = async () => {
    if (start.step !== 'priced') return;
    dispatch({ type: 'starting' });
    try {
      await bridge.call('engine.consolidate', { feeLimit: start.cost.feeTavi });
      dispatch({ type: 'startEnded' });
    } catch (failure) {
      dispatch({ type: 'startEnded', error: errorText(failure, 'Could not consolidate.') });
    }
    await readStats();
  };

  const onStop = () => {
    if (run) dispatch({ type: 'stopPressed', runStartedAt: run.startedAt });
    bridge.call('engine.stopConsolidate').catch(() => undefined);
  };

  const onAgain = () => {
    bridge.call('engine.clearConsolidateRun').catch(() => undefined);
    dispatch({ type: 'again' });
    void readStats();
  };

  const onDone = () => {
    bridge.call('engine.clearConsolidateRun').catch(() => undefined);
    onClose();
  };

  const count = coinCount(run, stats);
  const view = coinsView(run);
  const priced = start.step === 'priced' ? start : null;
  return (
    <OverlayFrame title="Consolidate UTXOs" size="lg" onClose={onClose}>
      <div className="coins-screen">
        <CoinsCard
          stats={stats}
          statsFailed={screen.coins.read === 'failed'}
          run={run}
          coinCount={count}
          onRetry={() => void readStats()}
        />
        {view === 'running' && run ? (
          <RunningView
            run={run}
            stopping={run.stopRequested || screen.stopPressedFor === run.startedAt}
            onBackground={onClose}
            onStop={onStop}
          />
        ) : view === 'outcome' && run ? (
          <OutcomeView run={run} coinsLeft={coinsLeft(run, stats)} onAgain={onAgain} onDone={onDone} />
        ) : (
          <StartView
            coinCount={count}
            cost={priced?.cost ?? null}
            estimating={start.step === 'unpriced' && start.estimating}
            starting={priced?.starting ?? false}
            accepted={priced?.accepted ?? false}
            error={screen.error}
            onEstimate={() => void onEstimate()}
            onAccepted={(accepted) => dispatch({ type: 'accepted', accepted })}
            onCancel={onClose}
            onConsolidate={() => void onConsolidate()}
          />
        )}
      </div>
    </OverlayFrame>
  );
}
