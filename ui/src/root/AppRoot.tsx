// The one top-level component: starts the engine, then shows the root screen
// the start sequence chose.

import { useEffect, useRef, useState } from 'react';
import { useBridge } from '../bridge';
import { OverlayFrame } from '../widgets/OverlayFrame';
import { APP_VERSION } from '../version';
import { AppFooter, AppHeader, ComingScreen, ErrorScreen, LoadingScreen } from './screens';
import { initErrorMessage, runStartSequence } from './start-sequence';

export type RootScreen = 'loading' | 'error' | 'onboarding' | 'unlock' | 'home';

export const VERSION_NOTE = `v${APP_VERSION}`;

export function AppRoot() {
  const bridge = useBridge();
  const [screen, setScreen] = useState<RootScreen>('loading');
  const [initError, setInitError] = useState('');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    runStartSequence(bridge).then(setScreen, (error: unknown) => {
      setInitError(initErrorMessage(error));
      setScreen('error');
    });
  }, [bridge]);

  if (screen === 'loading') return <LoadingScreen />;
  if (screen === 'error') return <ErrorScreen message={initError} />;

  return (
    <div className="app-shell">
      <AppHeader onSettings={() => setSettingsOpen(true)} />
      {screen === 'unlock' ? (
        <ComingScreen
          heading="Unlock"
          text="A wallet is stored on this computer. The unlock screen is coming in the next build."
        />
      ) : (
        <ComingScreen
          heading="Welcome to Tavro Wallet"
          text="No wallet is stored on this computer yet. Creating and importing wallets is coming in the next build."
        />
      )}
      <AppFooter note={VERSION_NOTE} />
      {settingsOpen && (
        <OverlayFrame title="Settings" onClose={() => setSettingsOpen(false)}>
          <p>Node and security settings are coming in the next build.</p>
        </OverlayFrame>
      )}
    </div>
  );
}
