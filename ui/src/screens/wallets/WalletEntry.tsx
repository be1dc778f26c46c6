// One wallet of the list: its name (or the rename field), badges, receive
// address and balance, and what can be done with it.

import { useEffect, useRef, type RefObject } from 'react';
import { Button } from '../../widgets/Button';
import { WarningBox } from '../../widgets/WarningBox';
import type { WalletRow } from './wallet-list';
import { WalletRenameField } from './WalletRenameField';

export interface WalletEntryProps {
  row: WalletRow;
  /** This wallet's name is being edited. */
  renaming: boolean;
  /** This wallet's removal awaits confirmation. */
  confirmingRemove: boolean;
  /** A switch is pending (to this wallet or another). */
  switchingTo: string | null;
  onUse: () => void;
  onStartRename: () => void;
  onRename: (alias: string) => void;
  onCancelRename: () => void;
  onAskRemove: () => void;
  onRemove: () => void;
  onCancelRemove: () => void;
}

export function WalletEntry({
  row,
  renaming,
  confirmingRemove,
  switchingTo,
  onUse,
  onStartRename,
  onRename,
  onCancelRename,
  onAskRemove,
  onRemove,
  onCancelRemove,
}: WalletEntryProps) {
  const { wallet, active, balanceText, removable } = row;
  const renameLink = useRef<HTMLButtonElement>(null);
  const removeLink = useRef<HTMLButtonElement>(null);
  useReturnFocus(renaming, renameLink);
  useReturnFocus(confirmingRemove, removeLink);
  return (
    <li className={`wallet-entry${active ? ' wallet-entry-active' : ''}`} aria-current={active ? 'true' : undefined}>
      <div className="wallet-entry-main">
        <div className="wallet-entry-head">
          {renaming ? (
            <WalletRenameField alias={wallet.alias} onSave={onRename} onCancel={onCancelRename} />
          ) : (
            <span className="wallet-alias">{wallet.alias}</span>
          )}
          {active && <span className="wallet-badge wallet-badge-active">active</span>}
          {!wallet.hasSeed && (
            <span
              className="wallet-badge wallet-badge-warning"
              title="No phrase stored for this wallet — reveal and per-wallet backup are unavailable."
            >
              no phrase
            </span>
          )}
          {!renaming && (
            <span className="wallet-links">
              <button
                ref={renameLink}
                type="button"
                className="link-button"
                onClick={onStartRename}
                aria-label={`rename ${wallet.alias}`}
              >
                rename
              </button>
              {removable && (
                <button
                  ref={removeLink}
                  type="button"
                  className="link-button"
                  onClick={onAskRemove}
                  aria-label={`remove ${wallet.alias}`}
                >
                  remove
                </button>
              )}
            </span>
          )}
        </div>
        <p className="wallet-address">{wallet.receiveAddress || '—'}</p>
      </div>
      <div className="wallet-side">
        <p className="wallet-balance">{balanceText}</p>
        {!active && !confirmingRemove && (
          <Button
            variant="primary"
            className="button-small"
            disabled={switchingTo !== null}
            onClick={onUse}
            aria-label={switchingTo === wallet.accountId ? undefined : `Use this wallet: ${wallet.alias}`}
          >
            {switchingTo === wallet.accountId ? 'Switching…' : 'Use this wallet'}
          </Button>
        )}
      </div>
      {confirmingRemove && (
        <div className="wallet-remove-confirm">
          <WarningBox>
            <p className="wallet-remove-question">
              Remove <strong>{wallet.alias}</strong> from this list?
            </p>
            <p>
              Nothing is deleted: the recovery phrase, the account and its balance stay exactly as they are, the address
              keeps receiving and mining, and you can put it back below at any time.
            </p>
          </WarningBox>
          <div className="button-row">
            <Button onClick={onCancelRemove}>Cancel</Button>
            <Button variant="danger" onClick={onRemove}>
              Remove from list
            </Button>
          </div>
        </div>
      )}
    </li>
  );
}

/** When `engaged` ends (rename saved or left, removal cancelled), focus goes
 *  back to the link that started it, so the keyboard stays in the list. */
function useReturnFocus(engaged: boolean, link: RefObject<HTMLButtonElement>) {
  const was = useRef(engaged);
  useEffect(() => {
    if (was.current && !engaged) link.current?.focus();
    was.current = engaged;
  }, [engaged, link]);
}
