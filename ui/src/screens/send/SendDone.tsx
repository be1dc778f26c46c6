// The done step: every transaction id the send returned, in full.

import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';

export function SendDone({ txids, onDone }: { txids: string[]; onDone: () => void }) {
  return (
    <div className="form-stack">
      <p className="send-done-heading" role="status">
        Sent ✓
      </p>
      <p className="send-done-line">
        {txids.length === 1 ? 'Transaction submitted:' : `${txids.length} transactions submitted:`}
      </p>
      {txids.map((txid) => (
        <CodeBox key={txid} value={txid} label="Transaction id" copyable />
      ))}
      <div className="button-row">
        <Button variant="primary" onClick={onDone} autoFocus>
          Done
        </Button>
      </div>
    </div>
  );
}
