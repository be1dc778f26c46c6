// Further addresses of the active wallet that hold funds, behind a toggle,
// each with its label; "Use" makes one of them the active receive address. The wallets screen
// places this section last.

import { useRef, useState } from 'react';
import { useBridge, useEngineState, type AccountEntry } from '../../bridge';
import { Button } from '../../widgets/Button';
import { formatTaviShort } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';
import { labelOf } from '../../labels/label-book';
import { LabelEditor } from '../../labels/LabelEditor';
import { LabelText } from '../../labels/LabelText';
import { useLabels } from '../../labels/use-labels';
import { otherAddressRows, otherAddressesToggle, shortAddress } from './receive-rules';
import './receive.css';

/** How many addresses of each chain the section asks the engine about. */
const LISTED_ADDRESSES = 30;

export function OtherAddressesSection() {
  const bridge = useBridge();
  const state = useEngineState();
  const [open, setOpen] = useState(false);
  // Null while the list is loading; the answer of an earlier opening is dropped.
  const [entries, setEntries] = useState<AccountEntry[] | null>(null);
  const openings = useRef(0);
  const labels = useLabels();

  const toggle = async () => {
    openings.current += 1;
    if (open) {
      setOpen(false);
      return;
    }
    const opening = openings.current;
    setEntries(null);
    setOpen(true);
    // Loaded each time the section opens, not while it stays open. The address
    // active at loading is left out for as long as the list lives, so after
    // "Use" the one it replaced only shows again when the section reopens.
    const loaded = await bridge.call('engine.listAccounts', { count: LISTED_ADDRESSES }).catch(() => []);
    if (opening === openings.current) setEntries(loaded.filter((entry) => !entry.isActive));
  };

  const use = (address: string) => {
    bridge.call('engine.useAccount', { address }).catch(() => undefined);
  };

  const rows = entries ? otherAddressRows(entries, state.receiveAddress) : null;
  return (
    <section className="other-addresses" aria-label="Other addresses">
      <button
        type="button"
        className="other-addresses-toggle"
        aria-expanded={open}
        onClick={() => void toggle()}
      >
        {otherAddressesToggle(open, state.activeWallet?.alias)}
      </button>
      {open && rows ? (
        rows.length === 0 ? (
          <p className="receive-note">No other addresses hold funds in this wallet.</p>
        ) : (
          <ul className="other-addresses-list">
            {rows.map((entry) => (
              <li key={entry.address} className="other-address">
                <div className="other-address-text">
                  <code>{entry.address}</code>
                  {entry.kind === 'change' ? <span className="other-address-kind">change</span> : null}
                  <LabelText label={labelOf(labels.book, 'addr', entry.address)} />
                  <LabelEditor
                    label={labelOf(labels.book, 'addr', entry.address)}
                    subject={`address ${shortAddress(entry.address)}`}
                    onSave={(label) => labels.save('addr', entry.address, label)}
                  />
                </div>
                <span className="other-address-balance">{formatTaviShort(taviOf(entry.balanceTavi))} TVO</span>
                <Button className="button-small" aria-label={`Use ${entry.address}`} onClick={() => use(entry.address)}>
                  Use
                </Button>
              </li>
            ))}
          </ul>
        )
      ) : null}
    </section>
  );
}
