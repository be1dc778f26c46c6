// One incoming transfer: its kind, the id linked to the explorer with a copy
// button, its label, its DAA score and the amount.
import type { ReceivedEntry } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { shortTxid } from '../../format/short-id';
import { taviOf } from '../../format/tavi-text';
import { LabelEditor } from '../../labels/LabelEditor';
import { LabelText } from '../../labels/LabelText';
import { ExternalLink } from '../../widgets/ExternalLink';
import { explorerTxUrl } from './explorer-link';
import { TxCopyButton } from './TxCopyButton';

export interface ReceivedRowProps {
  entry: ReceivedEntry;
  /** The web-service origin of the active network; null until known. */
  explorerOrigin: string | null;
  label: string | undefined;
  onSaveLabel: (label: string) => Promise<void>;
}

export function ReceivedRow({ entry, explorerOrigin, label, onSaveLabel }: ReceivedRowProps) {
  const daa = taviOf(entry.daaScore);
  return (
    <>
      <div className="tx-main">
        <span className={`tx-kind${entry.isCoinbase === true ? ' tx-kind-mining' : ''}`}>
          {entry.isCoinbase === true ? 'Mining reward' : 'Received'}
        </span>
        <span className="tx-id">
          {!entry.txid ? (
            '—'
          ) : explorerOrigin ? (
            <ExternalLink href={explorerTxUrl(explorerOrigin, entry.txid)} className="tx-link">
              {shortTxid(entry.txid)} ↗
            </ExternalLink>
          ) : (
            shortTxid(entry.txid)
          )}
          {entry.txid && (
            <TxCopyButton id={entry.txid} className="tx-copy" ariaLabel={`Copy transaction ID ${shortTxid(entry.txid)}`}>
              copy
            </TxCopyButton>
          )}
        </span>
        <LabelText label={label} />
        {entry.txid && (
          <LabelEditor label={label} subject={`transaction ${shortTxid(entry.txid)}`} onSave={onSaveLabel} />
        )}
        {daa > 0n && <span className="tx-meta">DAA {daa.toLocaleString()}</span>}
      </div>
      <span className="tx-amount tone-good">+{formatTaviShort(taviOf(entry.amountTavi))} TVO</span>
    </>
  );
}
