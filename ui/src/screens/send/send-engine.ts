// The send screen's engine operations over the bridge: amounts travel as
// decimal text of tavi.

import type { BridgeClient } from '../../bridge';
import { taviOf } from '../../format/tavi-text';
import type { SendEngine } from './send-flow';
import type { PendingSend } from './send-rules';

function request(p: PendingSend) {
  return { destination: p.destination, amount: p.amountTavi.toString(), priorityFee: p.priorityFeeTavi.toString() };
}

export function bridgeSendEngine(bridge: BridgeClient): SendEngine {
  return {
    validateAddress: (text) => bridge.call('engine.validateAddress', { text }),
    estimate: async (p) => {
      const answer = await bridge.call('engine.estimate', request(p));
      return { feeTavi: taviOf(answer.feeTavi), totalTavi: taviOf(answer.totalTavi) };
    },
    send: (p, feeCapTavi) => bridge.call('engine.send', { ...request(p), feeCap: feeCapTavi.toString() }),
  };
}
