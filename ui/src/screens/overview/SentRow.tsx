// One outgoing transaction: its type, the id as a copy button, its label,
// when it was sent and the amount.
import type { ActivityEntry } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { shortTxid } from '../../format/short-id';
import { taviOf } from '../../format/tavi-text';
import { LabelEditor } from '../../labels/LabelEditor';
import { LabelText } from '../../labels/LabelText';
import { activityTypeLabel, sentAmountSign } from './overview-lists';
import { TxCopyButton } from './TxCopyButton';

export interface SentRowProps {
  entry: ActivityEntry;
  label: string | undefined;
  onSaveLabel: (label: string) => Promise<void>;
}

export function SentRow({ entry, label, onSaveLabel }: SentRowProps) {
  const { sign, tone } = sentAmountSign(entry.direction);
  return (
    <>
      <div className="tx-main">
        <span className="tx-kind">{activityTypeLabel(entry.type)}</span>
        <span className="tx-id">
          {entry.id ? (
            <TxCopyButton id={entry.id} className="tx-id-button" title="Copy transaction ID">
              {shortTxid(entry.id)}
            </TxCopyButton>
          ) : (
            '—'
          )}
        </span>
        <LabelText label={label} />
        {entry.id && <LabelEditor label={label} subject={`transaction ${shortTxid(entry.id)}`} onSave={onSaveLabel} />}
        {entry.timestamp ? <span className="tx-meta">{new Date(entry.timestamp).toLocaleString()}</span> : null}
      </div>
      <span className={`tx-amount tone-${tone}`}>
        {sign}
        {formatTaviShort(taviOf(entry.amountTavi))} TVO
      </span>
    </>
  );
}
