// The five root screens, the overlays in front of home, and which screen
// shows: the start-up's outcome and, after it, whether the engine has a
// wallet open.

export type RootScreen = 'loading' | 'error' | 'onboarding' | 'unlock' | 'home';

export type OverlayName = 'settings' | 'send' | 'receive' | 'consolidate' | 'addresses' | 'chat';

export type StartState =
  | { phase: 'loading' }
  | { phase: 'failed'; message: string }
  /** `walletExists`: a wallet file was found at start, or a wallet has been
   *  open since. */
  | { phase: 'ready'; walletExists: boolean };

export function rootScreen(start: StartState, isOpen: boolean): RootScreen {
  if (start.phase === 'loading') return 'loading';
  if (start.phase === 'failed') return 'error';
  if (isOpen) return 'home';
  return start.walletExists ? 'unlock' : 'onboarding';
}

/** The start state once the engine reports `isOpen`: an open wallet means a
 *  wallet file exists, so locking leads to the unlock screen. */
export function afterOpen(start: StartState, isOpen: boolean): StartState {
  return start.phase === 'ready' && isOpen && !start.walletExists ? { phase: 'ready', walletExists: true } : start;
}
