// The overview's "Export history" card: a type to export, the button, the
// progress while block times are read, and the saved file's name or why
// nothing was saved.

import { useEffect, useRef, useState } from 'react';
import { errorText, useBridge, type BridgeClient } from '../../bridge';
import { HISTORY_TYPES } from '../../format/history-csv';
import { downloadSecretTextFile } from '../../host/download';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { SelectField, type SelectOption } from '../../widgets/SelectField';
import {
  exportHistory,
  historyFileName,
  nothingToExportText,
  progressText,
  savedText,
  type HistoryExportSource,
  type HistoryExportType,
} from './history-export';

const CSV_MEDIA_TYPE = 'text/csv;charset=utf-8';

const TYPE_OPTIONS: readonly SelectOption[] = [
  { value: 'all', label: 'All transactions' },
  ...HISTORY_TYPES.map((type) => ({ value: type, label: type.charAt(0).toUpperCase() + type.slice(1) })),
];

function engineSource(bridge: BridgeClient): HistoryExportSource {
  return {
    history: (limit) => bridge.call('engine.history', { limit }),
    receivedEntries: (limit) => bridge.call('engine.receivedEntries', { limit }),
    transactionTimes: (txids) => bridge.call('engine.transactionTimes', { txids }),
  };
}

export interface HistoryExportPanelProps {
  walletName: string;
  receiveAddress: string;
  /** Transaction id → label, written in the file's `label` column. */
  labels: ReadonlyMap<string, string>;
}

/** Mount it anew (a new `key`) for another wallet. */
export function HistoryExportPanel({ walletName, receiveAddress, labels }: HistoryExportPanelProps) {
  const bridge = useBridge();
  const [type, setType] = useState<HistoryExportType>('all');
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const run = async () => {
    setBusy(true);
    setError('');
    setStatus('Exporting… reading the history.');
    const show = (text: string) => mounted.current && setStatus(text);
    try {
      const exported = await exportHistory(engineSource(bridge), {
        type,
        labels,
        receiveAddress,
        onProgress: (done, total) => show(progressText(done, total)),
      });
      if (exported.rowCount === 0) {
        show(nothingToExportText(type, exported.leftOut));
        return;
      }
      const name = historyFileName(walletName, new Date());
      const saved = await downloadSecretTextFile(name, exported.text, bridge, { mediaType: CSV_MEDIA_TYPE });
      show(savedText(saved, exported));
    } catch (failure) {
      if (!mounted.current) return;
      setStatus('');
      setError(`Could not export the history: ${errorText(failure, 'the file could not be made.')}`);
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <section className="tx-list history-export" aria-labelledby="history-export-title">
      <div className="tx-list-head">
        <h2 id="history-export-title" className="tx-list-title">
          Export history
        </h2>
      </div>
      <p className="history-export-text">
        A CSV file for a spreadsheet or an accountant: date, type, amount, fee and id of each transaction in a block.
      </p>
      <div className="history-export-tools">
        <SelectField
          label="Transactions"
          value={type}
          options={TYPE_OPTIONS}
          disabled={busy}
          onChange={(value) => setType(value as HistoryExportType)}
        />
        <Button variant="primary" busy={busy} busyLabel="Exporting…" onClick={() => void run()}>
          Export CSV
        </Button>
      </div>
      <p className="history-export-status" role="status">
        {status}
      </p>
      <ErrorLine message={error} />
    </section>
  );
}
