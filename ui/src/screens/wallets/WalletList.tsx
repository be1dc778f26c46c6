// The wallets of the open file with their balances: switch, rename, remove
// and put back; the other addresses and the contacts below. Every failure
// shows in the one error line.

import { useEffect, useState } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { ContactsSection } from '../../contacts/ContactsSection';
import { OtherAddressesSection } from '../receive/OtherAddressesSection';
import { RemovedWallets } from './RemovedWallets';
import { walletRows } from './wallet-list';
import { WalletEntry } from './WalletEntry';
import { WalletsTotalCard } from './WalletsTotalCard';
import './wallets.css';

/** How many addresses of each chain the opening read looks at for funds. */
const FUNDED_ADDRESS_SCAN = 30;

export interface WalletListProps {
  /** What the last add-wallet form said, or null. */
  notice: string | null;
  onDismissNotice: () => void;
  onCreate: () => void;
  onImport: () => void;
  /** Closes the screen after a successful switch. */
  onSwitched: () => void;
}

export function WalletList({ notice, onDismissNotice, onCreate, onImport, onSwitched }: WalletListProps) {
  const bridge = useBridge();
  const state = useEngineState();
  const [error, setError] = useState('');
  const [switchingTo, setSwitchingTo] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirmingRemove, setConfirmingRemove] = useState<string | null>(null);

  useEffect(() => {
    // Totals of every wallet, and funded addresses of the active one (they
    // then count in its balance). Background reads: failures change nothing.
    bridge.call('engine.refreshWalletTotals').catch(() => undefined);
    bridge.call('engine.listAccounts', { count: FUNDED_ADDRESS_SCAN }).catch(() => undefined);
  }, [bridge]);

  const use = async (accountId: string) => {
    if (switchingTo !== null) return;
    setError('');
    setSwitchingTo(accountId);
    try {
      await bridge.call('engine.selectWallet', { accountId });
      onSwitched();
    } catch (failure) {
      setError(errorText(failure, 'Could not switch wallet.'));
    } finally {
      setSwitchingTo(null);
    }
  };

  const rename = async (accountId: string, alias: string) => {
    try {
      await bridge.call('engine.renameWallet', { accountId, alias });
    } catch (failure) {
      setError(errorText(failure, 'Could not rename.'));
    }
    setRenaming(null);
  };

  const remove = async (accountId: string) => {
    setError('');
    try {
      await bridge.call('engine.hideWallet', { accountId });
    } catch (failure) {
      setError(errorText(failure, 'Could not remove.'));
    }
    setConfirmingRemove(null);
  };

  const restore = async (accountId: string) => {
    setError('');
    try {
      await bridge.call('engine.restoreWallet', { accountId });
      bridge.call('engine.refreshWalletTotals').catch(() => undefined);
    } catch (failure) {
      setError(errorText(failure, 'Could not restore.'));
    }
  };

  return (
    <div className="wallet-list">
      <WalletsTotalCard
        totalBalanceTavi={state.totalBalanceTavi}
        walletCount={state.walletCount}
        marketTicker={state.marketTicker}
      />
      {notice && (
        <div className="wallets-notice" role="status">
          <p>{notice}</p>
          <button type="button" className="wallets-notice-dismiss" aria-label="Dismiss" onClick={onDismissNotice}>
            ✕
          </button>
        </div>
      )}
      <p className="wallets-note">
        Each wallet has its <strong>own recovery phrase</strong>. They all share this app&apos;s password — changing it
        in Settings changes it for every wallet.
      </p>
      <ul className="wallet-entries" aria-label="Wallets">
        {walletRows(state).map((row) => {
          const id = row.wallet.accountId;
          return (
            <WalletEntry
              key={id}
              row={row}
              renaming={renaming === id}
              confirmingRemove={confirmingRemove === id}
              switchingTo={switchingTo}
              onUse={() => void use(id)}
              onStartRename={() => setRenaming(id)}
              onRename={(alias) => void rename(id, alias)}
              onCancelRename={() => setRenaming(null)}
              onAskRemove={() => setConfirmingRemove(id)}
              onRemove={() => void remove(id)}
              onCancelRemove={() => setConfirmingRemove(null)}
            />
          );
        })}
      </ul>
      <RemovedWallets hiddenWalletIds={state.hiddenWalletIds} onRestore={(id) => void restore(id)} />
      <ErrorLine message={error} />
      <div className="button-row button-row-start">
        <Button onClick={onCreate}>+ Create wallet</Button>
        <Button onClick={onImport}>+ Import phrase</Button>
      </div>
      <OtherAddressesSection />
      <ContactsSection />
    </div>
  );
}
