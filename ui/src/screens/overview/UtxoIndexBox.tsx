// Shown while the connected node says it keeps no UTXO index: a light wallet
// cannot read balances from such a node.
import { WarningBox } from '../../widgets/WarningBox';

export function UtxoIndexBox() {
  return (
    <WarningBox tone="error">
      <p>
        This node was started without <code>--utxoindex</code>. A light wallet cannot read balances or UTXOs from it.
        Restart the node with <code>--utxoindex</code> (and <code>--rpclisten-borsh</code>) or point the wallet at a
        node that has it.
      </p>
    </WarningBox>
  );
}
