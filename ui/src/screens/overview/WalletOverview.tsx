// The body of the home screen while a wallet is open: node status, balance
// with its fiat value and the holder reward, the buttons that open the other
// screens, and the received and sent lists.
import { useEngineState } from '../../bridge';
import { taviOf } from '../../format/tavi-text';
import { labelOf, transactionLabels } from '../../labels/label-book';
import { useLabels } from '../../labels/use-labels';
import { useMarketTicker } from '../../network/use-market-ticker';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { BalancePanel } from './BalancePanel';
import { HistoryExportPanel } from './HistoryExportPanel';
import { HolderRewardPanel } from './holder-reward/HolderRewardPanel';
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

/** Labels of transactions, for the history export's label column. */

export interface WalletOverviewProps {
  /** Opens one of the root's overlays over the home screen. */
  onOpen: (overlay: OverviewOverlay) => void;
}

export function WalletOverview({ onOpen }: WalletOverviewProps) {
  const engine = useEngineState();
  const { lists, refresh } = useOverviewLists();
  const ticker = useMarketTicker();
  const explorerOrigin = useExplorerOrigin();
  const labels = useLabels();
  const txLabel = (id: string) => labelOf(labels.book, 'tx', id);
  const saveTxLabel = (id: string) => (label: string) => labels.save('tx', id, label);
  const walletKey = `${engine.accountId ?? ''} ${engine.receiveAddress ?? ''}`;
  const mature = taviOf(engine.balance.mature);
  const switching = engine.switchingWallet !== null;
  const waiting = switching || lists.loading;
  const walletName = engine.wallets.find((wallet) => wallet.accountId === engine.accountId)?.alias ?? '';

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
      {labels.notice && <p className="overview-notice" role="status">{labels.notice}</p>}
      {showsUtxoIndexBox(engine.conn, engine.hasUtxoIndex) && <UtxoIndexBox />}
      <div className="overview-body">
        <div>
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
        </div>
        <div className="overview-lists">
          <TxListSection
            key={`received ${walletKey}`}
            title="Received"
            entries={lists.received}
            emptyText={emptyListText('received', waiting)}
            dimmed={lists.loading}
            allFilter="all"
            filterOptions={showsReceivedFilter(lists.received) ? receivedFilterOptions(lists.received) : null}
            filter={filterReceived}
            keyOf={(entry) => entry.txid}
            labelOf={(entry) => txLabel(entry.txid)}
            noMatchText={receivedNoMatchText}
            renderRow={(entry) => (
              <ReceivedRow
                entry={entry}
                explorerOrigin={explorerOrigin}
                label={txLabel(entry.txid)}
                onSaveLabel={saveTxLabel(entry.txid)}
              />
            )}
          />
          <TxListSection
            key={`sent ${walletKey}`}
            title="Sent"
            entries={lists.sent}
            emptyText={emptyListText('sent', waiting)}
            dimmed={lists.loading}
            allFilter="all"
            filterOptions={sentFilterOptions(lists.sent)}
            filter={filterSent}
            keyOf={(entry) => entry.id}
            labelOf={(entry) => txLabel(entry.id)}
            noMatchText={sentNoMatchText}
            renderRow={(entry) => (
              <SentRow entry={entry} label={txLabel(entry.id)} onSaveLabel={saveTxLabel(entry.id)} />
            )}
          />
          {engine.receiveAddress && (
            <HistoryExportPanel
              key={`export ${walletKey}`}
              walletName={walletName}
              receiveAddress={engine.receiveAddress}
              labels={transactionLabels(labels.book)}
            />
          )}
        </div>
      </div>
    </div>
  );
}

