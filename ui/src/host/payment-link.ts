// Payment links the desktop window was started or raised with (a "tavro:"
// link clicked in a browser): the page asks the host for one once the
// wallet is open and whenever the host says one came, and hands it to
// `onLink`.

import { useEffect, useRef } from 'react';
import type { BridgeClient } from '../bridge/client';
import { inDesktopWindow } from './desktop-window';

/** The event the host dispatches on the page's window when a link came. */
export const PAYMENT_LINK_EVENT = 'tavro-payment-link';

/** While `open`, takes the host's pending link now and at every
 *  PAYMENT_LINK_EVENT. Only the desktop window has links; elsewhere it does nothing.
 *  `onLink` should keep its identity (a useCallback). */
export function usePaymentLink(
  bridge: BridgeClient,
  open: boolean,
  onLink: (link: string) => void,
  target: Window = window,
): void {
  // A taken link is gone from the host: it reaches `onLink` even when the
  // screen changed while it was on its way, unless the page unmounted.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (!open || !inDesktopWindow(target)) return undefined;
    const take = () => {
      bridge.call('take_payment_link').then(
        (link) => {
          if (mounted.current && link) onLink(link);
        },
        () => undefined,
      );
    };
    take();
    target.addEventListener(PAYMENT_LINK_EVENT, take);
    return () => target.removeEventListener(PAYMENT_LINK_EVENT, take);
  }, [bridge, open, onLink, target]);
}
