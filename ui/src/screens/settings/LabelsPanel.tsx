// Moving the open wallet's labels in and out as a JSON Lines file: export
// through the downloads folder, import merging into the labels here.

import { useState, type ChangeEvent } from 'react';
import { errorText, useBridge, useEngineState, type LabelWrite } from '../../bridge';
import { downloadSecretTextFile } from '../../host/download';
import { importLabelFile } from '../../labels/label-import';
import { labelBookOf } from '../../labels/label-book';
import { labelLines, labelsFileName } from '../../labels/label-lines';
import { labelsChanged } from '../../labels/use-labels';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { FilePicker } from '../../widgets/FilePicker';
import { SettingsSection } from './SettingsSection';

const LABELS_MEDIA_TYPE = 'application/jsonl';

export function LabelsPanel() {
  const bridge = useBridge();
  const { activeWallet } = useEngineState();
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const run = async (work: () => Promise<string>, fallback: string) => {
    setBusy(true);
    setError(null);
    setResult(null);
    try {
      setResult(await work());
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  const exportLabels = () =>
    run(async () => {
      const { labels } = await bridge.call('engine.labels');
      if (labels.length === 0) return 'This wallet has no labels yet.';
      const name = labelsFileName(activeWallet?.alias ?? '', new Date());
      const saved = await downloadSecretTextFile(name, labelLines(labels), bridge, { mediaType: LABELS_MEDIA_TYPE });
      const count = labels.length === 1 ? '1 label' : `${labels.length.toLocaleString('en-US')} labels`;
      return `Saved ${count} as “${saved}” in your downloads folder.`;
    }, 'Could not export the labels.');

  const importLabels = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    void run(async () => {
      const { labels } = await bridge.call('engine.labels');
      const put = (writes: LabelWrite[]) => bridge.call('engine.putLabels', { labels: writes });
      const outcome = await importLabelFile(file, labelBookOf(labels), put);
      labelsChanged();
      return outcome.notice ? `${outcome.summary} ${outcome.notice}` : outcome.summary;
    }, 'Could not import the labels.');
  };

  return (
    <SettingsSection title="Labels">
      <p className="settings-text">
        Your notes on this wallet’s transactions and addresses, as a JSON Lines file other wallets read. An imported
        label replaces one here only when the file says it was written later.
      </p>
      <div className="settings-actions">
        <Button onClick={() => void exportLabels()} busy={busy} busyLabel="Working…">
          Export labels
        </Button>
        <FilePicker
          label="Import labels from a .jsonl file"
          accept=".jsonl,.json,.txt,application/jsonl,application/json,text/plain"
          onChange={importLabels}
          disabled={busy}
          text="Import labels…"
        />
      </div>
      {result && (
        <p className="settings-text" role="status">
          {result}
        </p>
      )}
      <ErrorLine message={error} />
    </SettingsSection>
  );
}
