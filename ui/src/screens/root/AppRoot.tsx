// The one top-level component: starts the engine, shows the root screen the
// start-up and the engine's open wallet make, owns the header, the footer and
// the overlay in front of home, and locks on request and after inactivity.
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
import { afterOpen, rootScreen, type OverlayName, type StartState } from './root-screen';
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
  const [start, setStart] = useState<StartState>({ phase: 'loading' });
  const [overlay, setOverlay] = useState<OverlayName | null>(null);
  const [autoLockMinutes, setAutoLockMinutes] = useState(DEFAULT_AUTO_LOCK_MINUTES);
  const [storedNode, setStoredNode] = useState<NodeSettings>({ url: '', networkId: '' });
  const [locking, setLocking] = useState(false);
  // The newest payment link from the desktop, and how many came: each one
  // opens a fresh Send screen filled from it.
  const [paymentLink, setPaymentLink] = useState<{ text: string; serial: number } | null>(null);
  const startBegun = useRef(false);

  useEffect(() => {
    if (startBegun.current) return;
    startBegun.current = true;
    runStartSequence(bridge).then(
      ({ walletExists, nodeSettings }) => {
        setStoredNode(nodeSettings);
        setStart({ phase: 'ready', walletExists });
        bridge.call('engine.loadAutoLockMinutes').then(setAutoLockMinutes, () => undefined);
      },
      (error: unknown) => {
        setStart({ phase: 'failed', message: errorText(error, INIT_FALLBACK_MESSAGE) });
      },
    );
  }, [bridge]);

  // Once a wallet has been open, locking leads to the unlock screen.
  const started = afterOpen(start, engine.isOpen);
  if (started !== start) setStart(started);
  const screen = rootScreen(started, engine.isOpen);

  const lock = useCallback(async () => {
    setLocking(true);
    try {
      await bridge.call('engine.lock');
      setOverlay(null);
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

  // Stores both and applies a changed node, which locks an open wallet: the
  // screen follows the engine. A refusal keeps the dialog open with why.
  const onSaveSettings = useCallback(
    async (settings: NodeSettings, minutes: number) => {
      const saved = await bridge.call('engine.saveSettings', { settings, autoLockMinutes: minutes });
      setAutoLockMinutes(saved.autoLockMinutes);
      setStoredNode(settings);
      setOverlay(null);
    },
    [bridge],
  );

  if (screen === 'loading') return <LoadingScreen />;
  if (started.phase === 'failed') return <ErrorScreen message={started.message} />;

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
        {screen === 'onboarding' ? <OnboardingFlow /> : null}
        {screen === 'unlock' ? <UnlockForm /> : null}
        {home ? <HomeScreen onOpen={setOverlay} /> : null}
      </main>
      <AppFooter note={home ? `${VERSION_NOTE} · ${engine.networkId}` : VERSION_NOTE} />
      {drawOverlay && (home || overlay === 'settings') ? drawOverlay(context) : null}
    </div>
  );
}
