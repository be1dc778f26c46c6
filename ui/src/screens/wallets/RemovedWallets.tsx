// Wallets removed from the list, each with a way back. Their labels come from
// the engine (alias, else account name, else address, else id).

import { useEffect, useState } from 'react';
import { useBridge } from '../../bridge';
import { hiddenHeading } from './wallet-list';

export interface RemovedWalletsProps {
  hiddenWalletIds: readonly string[];
  onRestore: (accountId: string) => void;
}

export function RemovedWallets({ hiddenWalletIds, onRestore }: RemovedWalletsProps) {
  const bridge = useBridge();
  const [labels, setLabels] = useState<Record<string, string>>({});
  const idsKey = hiddenWalletIds.join('\n');

  useEffect(() => {
    let current = true;
    const ids = idsKey === '' ? [] : idsKey.split('\n');
    void Promise.all(
      ids.map(async (accountId) => {
        const label = await bridge.call('engine.hiddenWalletLabel', { accountId }).catch(() => accountId);
        return [accountId, label] as const;
      }),
    ).then((entries) => {
      if (current) setLabels(Object.fromEntries(entries));
    });
    return () => {
      current = false;
    };
  }, [bridge, idsKey]);

  if (hiddenWalletIds.length === 0) return null;
  return (
    <section className="wallets-removed" aria-labelledby="wallets-removed-heading">
      <h3 id="wallets-removed-heading" className="wallets-removed-title">
        {hiddenHeading(hiddenWalletIds.length)}
      </h3>
      <ul className="wallets-removed-list">
        {hiddenWalletIds.map((accountId) => {
          const label = labels[accountId] ?? accountId;
          return (
            <li key={accountId} className="wallets-removed-item">
              <span className="wallets-removed-label">{label}</span>
              <button
                type="button"
                className="link-button"
                aria-label={`restore ${label}`}
                onClick={() => onRestore(accountId)}
              >
                restore
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
