// The overview's Received list alone in a page with 10,000 labelled rows: a
// benchmark types into its search box and times each keystroke to layout.

import { createRoot } from 'react-dom/client';
import type { ReceivedEntry } from '../../src/bridge';
import { ReceivedRow } from '../../src/screens/overview/ReceivedRow';
import { TxListSection } from '../../src/screens/overview/TxListSection';
import '../../src/styles.css';
import '../../src/screens/overview/overview.css';

const ROWS = 10_000;
const WORDS = ['rent', 'salary', 'pool payout', 'coffee', 'gift from Ana', 'invoice', 'refund', 'שכירות'];

const entries: ReceivedEntry[] = Array.from({ length: ROWS }, (_, i) => ({
  txid: (i * 2654435761).toString(16).padStart(64, String(i % 10)),
  amountTavi: String((i + 1) * 1_000_000),
  daaScore: String(1_000_000 - i),
  isCoinbase: i % 3 === 0,
}));
const labels = new Map(
  entries.map((entry, i) => [entry.txid, `${WORDS[i % WORDS.length]} ${Math.floor(i / WORDS.length)} — note ${i}`]),
);

createRoot(document.getElementById('root')!).render(
  <TxListSection
    title="Received"
    entries={entries}
    emptyText=""
    dimmed={false}
    allFilter="all"
    filterOptions={null}
    filter={(all) => all}
    keyOf={(entry) => entry.txid}
    labelOf={(entry) => labels.get(entry.txid)}
    noMatchText={() => 'No match.'}
    renderRow={(entry) => (
      <ReceivedRow
        entry={entry}
        explorerOrigin={null}
        label={labels.get(entry.txid)}
        onSaveLabel={async () => undefined}
      />
    )}
  />,
);
