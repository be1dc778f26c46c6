// One button per receive address of the wallet, with its label; choosing one
// makes it the active address. The engine may refuse (a transaction or consolidation is
// running): the list then simply stays as it was.

import { useBridge } from '../../bridge';
import { LabelText } from '../../labels/LabelText';
import { shortAddress } from './receive-rules';

export interface AddressSwitcherProps {
  addresses: string[];
  active: string;
  labelOf: (address: string) => string | undefined;
}

export function AddressSwitcher({ addresses, active, labelOf }: AddressSwitcherProps) {
  const bridge = useBridge();
  const choose = (address: string) => {
    bridge.call('engine.selectReceiveAddress', { address }).catch(() => undefined);
  };
  return (
    <div className="receive-switcher" role="group" aria-labelledby="receive-active-label">
      <p className="receive-switcher-label" id="receive-active-label">
        Active address
      </p>
      {addresses.map((address, i) => {
        const isActive = address === active;
        return (
          <button
            key={address}
            type="button"
            className={`receive-choice${isActive ? ' receive-choice-active' : ''}`}
            aria-pressed={isActive}
            onClick={() => choose(address)}
          >
            <span className="receive-choice-name">
              Address {i + 1}
              {isActive ? ' ✓' : ''}
            </span>
            <span className="receive-choice-short">{shortAddress(address)}</span>
            <LabelText label={labelOf(address)} />
          </button>
        );
      })}
    </div>
  );
}
