// Payment links the desktop window was started or raised with (a "tavro:"
// link clicked in a browser): the page asks the host for one whenever the
// wallet is open and the window gains focus, and hands it to `onLink`.

import { useEffect } from 'react';
import type { BridgeClient } from '../bridge/client';
import { inDesktopWindow } from './desktop-window';

/** While `open`, takes the host's pending link now and at every focus of the
 *  window. Only the desktop window has links; elsewhere it does nothing.
 *  `onLink` should keep its identity (a useCallback). */
export function usePaymentLink(
  bridge: BridgeClient,
  open: boolean,
  onLink: (link: string) => void,
  target: Window = window,
): void {
  useEffect(() => {
    if (!open || !inDesktopWindow(target)) return undefined;
    let current = true;
    const take = () => {
      bridge.call('take_payment_link').then(
        (link) => {
          if (current && link) onLink(link);
        },
        () => undefined,
      );
    };
    take();
    target.addEventListener('focus', take);
    return () => {
      current = false;
      target.removeEventListener('focus', take);
    };
  }, [bridge, open, onLink, target]);
}
