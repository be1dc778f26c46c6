// When the inactivity lock counts down, and for how long.
import type { RootScreen } from './root-screen';

export interface InactivityInputs {
  screen: RootScreen;
  /** 0 means never. */
  autoLockMinutes: number;
  isConsolidating: boolean;
}

/** Armed only on the home screen, with a positive number of minutes, while
 *  no consolidation runs: a lock never interrupts a consolidation. */
export function inactivityLockArmed({ screen, autoLockMinutes, isConsolidating }: InactivityInputs): boolean {
  return screen === 'home' && autoLockMinutes > 0 && !isConsolidating;
}

export function inactivityDelayMs(autoLockMinutes: number): number {
  return autoLockMinutes * 60_000;
}

/** The window events that count as the user being there. */
export const ACTIVITY_EVENTS = ['mousemove', 'keydown', 'click', 'touchstart'] as const;
