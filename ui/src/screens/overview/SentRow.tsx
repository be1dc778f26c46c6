// One outgoing transaction: its type, the id as a copy button, its label,
// when it was sent and the amount; a send that lost to another spend says so,
// and its amount is struck through, as nothing of it was paid.
import type { ActivityEntry } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { shortTxid } from '../../format/short-id';
import { taviOf } from '../../format/tavi-text';
import { LabelEditor } from '../../labels/LabelEditor';
import { LabelText } from '../../labels/LabelText';
import { activityTypeLabel, NOT_CONFIRMED_LINE, sentAmountSign, sentStanding } from './overview-lists';
import { TxCopyButton } from './TxCopyButton';

export interface SentRowProps {
  entry: ActivityEntry;
  label: string | undefined;
  onSaveLabel: (label: string) => Promise<void>;
}

export function SentRow({ entry, label, onSaveLabel }: SentRowProps) {
  const standing = sentStanding(entry);
  const { sign, tone } = sentAmountSign(entry.direction, standing);
  const lost = standing === 'not-confirmed';
  const amount = `${sign}${formatTaviShort(taviOf(entry.amountTavi))} TVO`;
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
        {lost ? (
          <span className="tx-standing">{NOT_CONFIRMED_LINE}</span>
        ) : null}
      </div>
      {lost ? (
        <span className={`tx-amount tone-${tone}`}>
          <del>{amount}</del>
          <span className="visually-hidden"> (not paid)</span>
        </span>
      ) : (
        <span className={`tx-amount tone-${tone}`}>{amount}</span>
      )}
    </>
  );
}
