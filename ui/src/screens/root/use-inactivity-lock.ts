// Locks after `delayMs` without mouse, key, click or touch input while
// `armed`. Each input, and the arming itself, starts the countdown afresh;
// disarming removes the listeners and cancels the countdown.
import { useEffect, useRef } from 'react';
import { ACTIVITY_EVENTS } from './inactivity-lock';

export function useInactivityLock(armed: boolean, delayMs: number, onIdle: () => void, target: Window = window): void {
  const idle = useRef(onIdle);
  useEffect(() => {
    idle.current = onIdle;
  });
  useEffect(() => {
    if (!armed) return;
    let timer = setTimeout(() => idle.current(), delayMs);
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => idle.current(), delayMs);
    };
    for (const name of ACTIVITY_EVENTS) target.addEventListener(name, restart, { passive: true });
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, restart);
    };
  }, [armed, delayMs, target]);
}
