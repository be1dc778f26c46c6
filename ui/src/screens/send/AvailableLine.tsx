// "Available: … TVO" under the amount; a send-max button when anything is
// left above the fee reserve.

import { formatTavi, groupThousands } from '../../format/amount';
import { maxSendable } from './send-rules';

export function AvailableLine({ matureTavi, onSendMax }: { matureTavi: bigint; onSendMax: () => void }) {
  const available = `Available: ${groupThousands(formatTavi(matureTavi))} TVO`;
  const max = maxSendable(matureTavi);
  if (max <= 0n) return <p className="send-available">{available}</p>;
  return (
    <p className="send-available">
      <button
        type="button"
        className="send-max"
        title={`Fill in ${formatTavi(max)} TVO — everything except 0.3 TVO kept back for the network fee`}
        onClick={onSendMax}
      >
        {available}
      </button>{' '}
      <span className="send-max-hint">· click to send max (keeps 0.3 TVO for fees)</span>
    </p>
  );
}
