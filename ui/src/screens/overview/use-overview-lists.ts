// The overview's received and sent lists as the engine keeps them: watched
// while the overview is on screen, read again whenever the engine's revision
// of them moves. The engine decides when to refresh; "Refresh" asks it for a
// visible refresh now.
import { useEffect, useState } from 'react';
import { useBridge, useEngineState, type ActivityEntry, type ReceivedEntry } from '../../bridge';

/** What the overview draws its lists from. */
export interface OverviewLists {
  sent: readonly ActivityEntry[];
  received: readonly ReceivedEntry[];
  /** The last refresh's failure. */
  error: string | null;
  /** A visible refresh is running (busy dot, dimmed rows). */
  loading: boolean;
  /** A refresh has finished since the wallet was adopted. */
  loadedOnce: boolean;
}

interface ReadLists {
  revision: number;
  sent: readonly ActivityEntry[];
  received: readonly ReceivedEntry[];
}

const NOTHING_READ: ReadLists = { revision: -1, sent: [], received: [] };

export function useOverviewLists(): { lists: OverviewLists; refresh: () => void } {
  const bridge = useBridge();
  const { overview } = useEngineState();
  const [read, setRead] = useState<ReadLists>(NOTHING_READ);

  useEffect(() => {
    bridge.call('engine.watchOverview').catch(() => undefined);
    return () => void bridge.call('engine.unwatchOverview').catch(() => undefined);
  }, [bridge]);

  useEffect(() => {
    let current = true;
    bridge.call('engine.overviewLists').then(
      // An answer older than one already shown is dropped.
      (lists) => current && setRead((shown) => (lists.revision >= shown.revision ? lists : shown)),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bridge, overview.revision]);

  const lists: OverviewLists = {
    sent: read.sent,
    received: read.received,
    error: overview.error,
    loading: overview.loading,
    loadedOnce: overview.loadedOnce,
  };
  return { lists, refresh: () => void bridge.call('engine.refreshOverview').catch(() => undefined) };
}
