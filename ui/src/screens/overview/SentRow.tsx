// One outgoing transaction: its type, the id as a copy button, when it was
// sent and the amount.
import type { ActivityEntry } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { shortTxid } from '../../format/short-id';
import { taviOf } from '../../format/tavi-text';
import { activityTypeLabel, sentAmountSign } from './overview-lists';
import { TxCopyButton } from './TxCopyButton';

export function SentRow({ entry }: { entry: ActivityEntry }) {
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
        {entry.timestamp ? <span className="tx-meta">{new Date(entry.timestamp).toLocaleString()}</span> : null}
      </div>
      <span className={`tx-amount tone-${tone}`}>
        {sign}
        {formatTaviShort(taviOf(entry.amountTavi))} TVO
      </span>
    </>
  );
}
