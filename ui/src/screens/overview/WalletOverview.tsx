// The body of the home screen while a wallet is open: node status, balance
// with its fiat value and the holder reward, the buttons that open the other
// screens, and the received and sent lists.
import { useState } from 'react';
import { useEngineState } from '../../bridge';
import { taviOf } from '../../format/tavi-text';
import { useMarketTicker } from '../../network/use-market-ticker';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { BalancePanel } from './BalancePanel';
import { HolderRewardPanel } from './holder-reward/HolderRewardPanel';
import { initialListView, type ListView } from './list-view';
import { showsUtxoIndexBox } from './node-status';
import { OverviewActions, type OverviewOverlay } from './OverviewActions';
import {
  emptyListText,
  filterReceived,
  filterSent,
  receivedFilterOptions,
  receivedNoMatchText,
  sentFilterOptions,
  sentNoMatchText,
  showsReceivedFilter,
  type ReceivedFilter,
  type SentFilter,
} from './overview-lists';
import { ReceivedRow } from './ReceivedRow';
import { SentRow } from './SentRow';
import { StatusBar } from './StatusBar';
import { TxListSection } from './TxListSection';
import { useExplorerOrigin } from './use-explorer-origin';
import { useOverviewLists } from './use-overview-lists';
import { UtxoIndexBox } from './UtxoIndexBox';
import './overview.css';

export type { OverviewOverlay };

export interface WalletOverviewProps {
  /** Opens one of the root's overlays over the home screen. */
  onOpen: (overlay: OverviewOverlay) => void;
}

export function WalletOverview({ onOpen }: WalletOverviewProps) {
  const engine = useEngineState();
  const { lists, refresh } = useOverviewLists();
  const ticker = useMarketTicker();
  const explorerOrigin = useExplorerOrigin();
  const views = useListViews(`${engine.accountId ?? ''} ${engine.receiveAddress ?? ''}`);
  const mature = taviOf(engine.balance.mature);
  const switching = engine.switchingWallet !== null;
  const waiting = switching || lists.loading;

  return (
    <div className="overview">
      <StatusBar
        conn={engine.conn}
        synced={engine.synced}
        scanning={engine.scanning}
        nodeDaa={engine.nodeDaa}
        loading={lists.loading}
        onRefresh={refresh}
      />
      <ErrorLine message={lists.error} />
      {showsUtxoIndexBox(engine.conn, engine.hasUtxoIndex) && <UtxoIndexBox />}
      <div className="overview-body">
        <aside className="overview-side">
          <section className="overview-card" aria-label="Balance">
            <BalancePanel
              matureTavi={mature}
              pendingTavi={taviOf(engine.balance.pending)}
              switching={switching}
              ticker={ticker}
            />
            {engine.receiveAddress && (
              <div className="receive-line">
                <p className="receive-line-label">Receive address</p>
                <CodeBox value={engine.receiveAddress} label="Receive address" copyable />
              </div>
            )}
            <HolderRewardPanel />
            <OverviewActions conn={engine.conn} synced={engine.synced} matureTavi={mature} onOpen={onOpen} />
          </section>
        </aside>
        <div className="overview-lists">
          <TxListSection
            title="Received"
            entries={lists.received}
            emptyText={emptyListText('received', waiting)}
            dimmed={lists.loading}
            view={views.received}
            onView={views.setReceived}
            filterOptions={showsReceivedFilter(lists.received) ? receivedFilterOptions(lists.received) : null}
            filter={filterReceived}
            keyOf={(entry) => entry.txid}
            noMatchText={receivedNoMatchText(views.received.search.query, views.received.filter)}
            renderRow={(entry) => <ReceivedRow entry={entry} explorerOrigin={explorerOrigin} />}
          />
          <TxListSection
            title="Sent"
            entries={lists.sent}
            emptyText={emptyListText('sent', waiting)}
            dimmed={lists.loading}
            view={views.sent}
            onView={views.setSent}
            filterOptions={sentFilterOptions(lists.sent)}
            filter={filterSent}
            keyOf={(entry) => entry.id}
            noMatchText={sentNoMatchText(views.sent.search.query, views.sent.filter)}
            renderRow={(entry) => <SentRow entry={entry} />}
          />
        </div>
      </div>
    </div>
  );
}

/** Filters, searches and pages of both lists; back to "all", no search and
 *  page 1 whenever `walletKey` changes. */
function useListViews(walletKey: string) {
  const [state, setState] = useState(() => ({
    walletKey,
    received: initialListView<ReceivedFilter>('all'),
    sent: initialListView<SentFilter>('all'),
  }));
  const current =
    state.walletKey === walletKey
      ? state
      : { walletKey, received: initialListView<ReceivedFilter>('all'), sent: initialListView<SentFilter>('all') };
  if (current !== state) setState(current);
  return {
    received: current.received,
    sent: current.sent,
    setReceived: (received: ListView<ReceivedFilter>) => setState({ ...current, received }),
    setSent: (sent: ListView<SentFilter>) => setState({ ...current, sent }),
  };
}
