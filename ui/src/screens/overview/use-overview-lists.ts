// Binds the overview's list refresher to the engine: a fresh start whenever
// the wallet or its receive address changes, a silent refresh whenever the
// balance changes.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useBridge, useEngineState, type BridgeClient } from '../../bridge';
import { EMPTY_LISTS, OverviewRefresher, type OverviewLists, type RefreshSource } from './overview-refresh';

function engineSource(bridge: BridgeClient): RefreshSource {
  return {
    isOpen: () => bridge.state?.isOpen === true,
    history: (limit) => bridge.call('engine.history', { limit }),
    receivedEntries: () => bridge.call('engine.receivedEntries'),
    refreshBalanceFromUtxos: () => bridge.call('engine.refreshBalanceFromUtxos'),
    refreshWalletTotals: () => bridge.call('engine.refreshWalletTotals'),
  };
}

export function useOverviewLists(): { lists: OverviewLists; refresh: () => void } {
  const bridge = useBridge();
  const { accountId, receiveAddress, balance } = useEngineState();
  const [lists, setLists] = useState<OverviewLists>(EMPTY_LISTS);
  const refresher = useMemo(() => new OverviewRefresher(engineSource(bridge), setLists), [bridge]);

  const walletKey = `${accountId ?? ''} ${receiveAddress ?? ''}`;
  useEffect(() => {
    refresher.restart();
    return () => refresher.stop();
  }, [refresher, walletKey]);

  const balanceKey = `${balance.mature} ${balance.pending}`;
  const lastBalance = useRef(balanceKey);
  useEffect(() => {
    if (lastBalance.current === balanceKey) return;
    lastBalance.current = balanceKey;
    void refresher.refresh(false);
  }, [refresher, balanceKey]);

  return { lists, refresh: () => void refresher.refresh(true) };
}
