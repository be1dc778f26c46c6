// The one top-level component: starts the engine, shows the root screen the
// start chose, owns the header, the footer and the overlay in front of home,
// and locks on request, after inactivity and on a node change.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useBridge, useEngineState, type NodeSettings } from '../../bridge';
import { errorText } from '../../bridge/errors';
import { clearCopiedSecret } from '../../host/clipboard';
import { usePaymentLink } from '../../host/payment-link';
import { APP_VERSION } from '../../version';
import { OnboardingFlow } from '../onboarding/OnboardingFlow';
import { UnlockForm } from '../onboarding/UnlockForm';
import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { ConnectionBadge } from './ConnectionBadge';
import { ConsolidationBanner } from './ConsolidationBanner';
import { HomeScreen } from './home-screen';
import { inactivityDelayMs, inactivityLockArmed } from './inactivity-lock';
import { OVERLAYS, type OverlayContext } from './overlays';
import type { OverlayName, RootScreen } from './root-screen';
import { saveSettings } from './settings-save';
import { ErrorScreen, LoadingScreen } from './StartScreens';
import { INIT_FALLBACK_MESSAGE, runStartSequence } from './start-sequence';
import { useInactivityLock } from './use-inactivity-lock';
import { WalletSwitcher } from './WalletSwitcher';
import './root.css';

export const VERSION_NOTE = `v${APP_VERSION}`;

const DEFAULT_AUTO_LOCK_MINUTES = 5;

export function AppRoot() {
  const bridge = useBridge();
  const engine = useEngineState();
  const [screen, setScreen] = useState<RootScreen>('loading');
  const [initError, setInitError] = useState('');
  const [overlay, setOverlay] = useState<OverlayName | null>(null);
  const [autoLockMinutes, setAutoLockMinutes] = useState(DEFAULT_AUTO_LOCK_MINUTES);
  const [storedNode, setStoredNode] = useState<NodeSettings>({ url: '', networkId: '' });
  const [locking, setLocking] = useState(false);
  // The newest payment link from the desktop, and how many came: each one
  // opens a fresh Send screen filled from it.
  const [paymentLink, setPaymentLink] = useState<{ text: string; serial: number } | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    runStartSequence(bridge).then(
      ({ screen: first, nodeSettings }) => {
        setStoredNode(nodeSettings);
        setScreen(first);
        bridge.call('engine.loadAutoLockMinutes').then(setAutoLockMinutes, () => undefined);
      },
      (error: unknown) => {
        setInitError(errorText(error, INIT_FALLBACK_MESSAGE));
        setScreen('error');
      },
    );
  }, [bridge]);

  const lock = useCallback(async () => {
    setLocking(true);
    try {
      await bridge.call('engine.lock');
      setOverlay(null);
      setScreen('unlock');
    } catch {
      // A failed lock leaves the screen as it was.
    } finally {
      setLocking(false);
    }
  }, [bridge]);

  // In the browser the page takes a copied phrase off the clipboard on lock
  // (the window's host does it there).
  const wasOpen = useRef(engine.isOpen);
  useEffect(() => {
    if (wasOpen.current && !engine.isOpen) void clearCopiedSecret();
    wasOpen.current = engine.isOpen;
  }, [engine.isOpen]);

  const onPaymentLink = useCallback((text: string) => {
    setPaymentLink((last) => ({ text, serial: (last?.serial ?? 0) + 1 }));
    setOverlay('send');
  }, []);
  usePaymentLink(bridge, screen === 'home', onPaymentLink);

  const armed = inactivityLockArmed({ screen, autoLockMinutes, isConsolidating: engine.isConsolidating });
  useInactivityLock(armed, inactivityDelayMs(autoLockMinutes), () => void lock());

  const onSaveSettings = useCallback(
    async (settings: NodeSettings, minutes: number) => {
      let stored = false;
      try {
        const result = await saveSettings(bridge, screen, settings, minutes, (autoLock) => {
          stored = true;
          setAutoLockMinutes(autoLock);
          setStoredNode(settings);
          setOverlay(null);
        });
        if (result.screen !== screen) setScreen(result.screen);
      } catch (failure) {
        // Nothing stored yet: the dialog is still open and shows why.
        if (!stored) throw failure;
        // The dialog is closed; a node that was applied half-way has locked
        // the wallet, which the state shows.
        void bridge.call('engine.getState').then(
          (state) => !state.isOpen && screen === 'home' && setScreen('unlock'),
          () => undefined,
        );
      }
    },
    [bridge, screen],
  );

  if (screen === 'loading') return <LoadingScreen />;
  if (screen === 'error') return <ErrorScreen message={initError} />;

  const home = screen === 'home';
  const context: OverlayContext = {
    close: () => {
      setOverlay(null);
      setPaymentLink(null);
    },
    open: setOverlay,
    paymentLink,
    nodeSettings: storedNode,
    autoLockMinutes,
    saveSettings: onSaveSettings,
  };
  const drawOverlay = overlay ? OVERLAYS[overlay] : undefined;
  const active = engine.activeWallet;
  const run = engine.consolidateRun;

  return (
    <div className="app-shell">
      <AppHeader
        left={
          home && active ? (
            <WalletSwitcher
              alias={active.alias}
              walletCount={engine.walletCount}
              totalBalanceTavi={engine.totalBalanceTavi}
              marketTicker={engine.marketTicker}
              onOpen={() => setOverlay('addresses')}
            />
          ) : undefined
        }
        badge={home ? <ConnectionBadge conn={engine.conn} synced={engine.synced} /> : undefined}
        onSettings={() => setOverlay('settings')}
        onLock={home ? () => void lock() : undefined}
        locking={locking}
      />
      {home && run?.running ? <ConsolidationBanner run={run} /> : null}
      <main className={home ? 'home-screen' : 'content-screen'}>
        {screen === 'onboarding' ? <OnboardingFlow onFinished={() => setScreen('home')} /> : null}
        {screen === 'unlock' ? <UnlockForm onUnlocked={() => setScreen('home')} /> : null}
        {home ? <HomeScreen onOpen={setOverlay} /> : null}
      </main>
      <AppFooter note={home ? `${VERSION_NOTE} · ${engine.networkId}` : VERSION_NOTE} />
      {drawOverlay && (home || overlay === 'settings') ? drawOverlay(context) : null}
    </div>
  );
}
