// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../../bridge';
import { CONFIRM_PRIORITY_FEE_FIRST, confirmSend, estimateFee, type SendEngine } from './send-flow';
import type { SendConditions } from './send-rules';

const TVO = 100_000_000n;
const ADDRESS = 'tavrodev:qqdest';
const ready: SendConditions = { conn: 'connected', synced: true, matureTavi: 50n * TVO };

function engine(over: Partial<SendEngine> = {}): SendEngine {
  return {
    validateAddress: vi.fn(async (text: string) => text === ADDRESS),
    estimate: vi.fn(async (p) => ({ feeTavi: 30_000_000n, totalTavi: p.amountTavi + 30_000_000n })),
    send: vi.fn(async () => ['ab'.repeat(32)]),
    ...over,
  };
}

const fields = { destination: ` ${ADDRESS}\n`, amountText: '25', priorityFeeText: '' };

describe('Estimate fee', () => {
  it('estimates for the trimmed destination with no priority fee', async () => {
    const e = engine();
    const started = vi.fn();
    const outcome = await estimateFee(e, ready, fields, started);
    const pendingSend = { destination: ADDRESS, amountTavi: 25n * TVO, priorityFeeTavi: 0n };
    expect(outcome).toEqual({ ok: true, pendingSend, estimate: { feeTavi: 30_000_000n, totalTavi: 25n * TVO + 30_000_000n } });
    expect(e.estimate).toHaveBeenCalledWith(pendingSend);
    expect(started).toHaveBeenCalledOnce();
  });

  it.each([
    ['offline', { ...ready, conn: 'disconnected' }, fields, 'Not connected to a node.'],
    ['syncing', { ...ready, synced: false }, fields, 'Node is not synced yet. Please wait.'],
    ['another network', ready, { ...fields, destination: 'tavro:qqdest' }, 'Invalid destination address for the active network.'],
    ['blank amount', ready, { ...fields, amountText: ' ' }, 'Enter an amount.'],
    ['comma', ready, { ...fields, amountText: '1,5' }, 'Use a dot for decimals (e.g. 12.5), not a comma.'],
    ['above the balance', ready, { ...fields, amountText: '50.00000001' }, 'Amount exceeds your available (mature) balance.'],
  ] as const)('refuses %s without asking the engine', async (_name, conditions, f, error) => {
    const e = engine();
    expect(await estimateFee(e, conditions as SendConditions, f)).toEqual({ ok: false, error });
    expect(e.estimate).not.toHaveBeenCalled();
  });

  it('shows the engine message unchanged, or the fall-back without one', async () => {
    const message = 'This amount needs more than 80 UTXOs in one transaction. Consolidate your funds first, then send.';
    const failing = engine({ estimate: vi.fn().mockRejectedValue(new Error(message)) });
    expect(await estimateFee(failing, ready, fields)).toEqual({ ok: false, error: message });
    const silent = engine({ estimate: vi.fn().mockRejectedValue(new Error('')) });
    expect(await estimateFee(silent, ready, fields)).toEqual({ ok: false, error: 'Could not estimate the transaction fee.' });
  });

  it('counts an address that cannot be checked as invalid', async () => {
    const e = engine({ validateAddress: vi.fn().mockRejectedValue(new Error('channel closed')) });
    expect(await estimateFee(e, ready, fields)).toEqual({
      ok: false,
      error: 'Invalid destination address for the active network.',
    });
  });
});

describe('Confirm & send', () => {
  const pending = { destination: ADDRESS, amountTavi: 25n * TVO, priorityFeeTavi: 0n };
  const quote = { pending, estimate: { feeTavi: 30_000_000n, totalTavi: 25n * TVO + 30_000_000n } };

  it('sends what was estimated, capped at the confirmed fee, and keeps the ids', async () => {
    const e = engine();
    const sending = vi.fn();
    expect(await confirmSend(e, () => ready, quote, false, sending)).toEqual({ step: 'done', txids: ['ab'.repeat(32)] });
    expect(e.send).toHaveBeenCalledWith(pending, 30_000_000n);
    expect(sending).toHaveBeenCalledOnce();
  });

  it.each([
    ['no estimate', null, ready, { step: 'form', error: 'Please estimate the transaction again.' }],
    ['node dropped', quote, { ...ready, conn: 'disconnected' }, { step: 'confirm', error: 'Not connected to a node.' }],
    ['balance dropped', quote, { ...ready, matureTavi: 25n * TVO - 1n }, {
      step: 'form',
      error: 'Amount now exceeds your available balance.',
    }],
  ] as const)('%s: sends nothing', async (_name, q, conditions, outcome) => {
    const e = engine();
    expect(await confirmSend(e, () => conditions as SendConditions, q, false)).toEqual(outcome);
    expect(e.send).not.toHaveBeenCalled();
  });

  it('reads the engine state after the address check', async () => {
    let conditions = ready;
    const e = engine({
      validateAddress: vi.fn(async () => {
        conditions = { ...ready, conn: 'disconnected' };
        return true;
      }),
    });
    expect(await confirmSend(e, () => conditions, quote, false)).toEqual({ step: 'confirm', error: 'Not connected to a node.' });
    expect(e.send).not.toHaveBeenCalled();
  });

  it('sends a large priority fee only once it is confirmed on its own', async () => {
    const costly = { pending: { ...pending, priorityFeeTavi: 3n * TVO }, estimate: quote.estimate };
    const e = engine();
    expect(await confirmSend(e, () => ready, costly, false)).toEqual({ step: 'confirm', error: CONFIRM_PRIORITY_FEE_FIRST });
    expect(e.send).not.toHaveBeenCalled();
    expect(await confirmSend(e, () => ready, costly, true)).toEqual({ step: 'done', txids: ['ab'.repeat(32)] });
  });

  it.each([
    ['not_synced', 'Connect to a synced node first.', 'Not connected to a node.'],
    ['busy', 'Another transaction is already in progress. Please wait.', 'Another transaction is already in progress. Please wait.'],
    ['node_refused', '[submit] fee of 1 tavi is below the network minimum', '[submit] fee of 1 tavi is below the network minimum'],
  ] as const)('a send failing with kind %s (%j) shows %j and stays on the summary', async (kind, message, shown) => {
    const e = engine({ send: vi.fn().mockRejectedValue(new BridgeError(message, kind)) });
    expect(await confirmSend(e, () => ready, quote, false)).toEqual({ step: 'confirm', error: shown });
  });

  it('re-quotes when the fee rose since the estimate, and sends nothing', async () => {
    const rose = 'The network fee is now 0.45 TVO, more than the 0.3 TVO you confirmed. Check the new fee and confirm again.';
    const fresh = { feeTavi: 45_000_000n, totalTavi: 25n * TVO + 45_000_000n };
    const e = engine({
      send: vi.fn().mockRejectedValue(new BridgeError(rose, 'fee_above_cap')),
      estimate: vi.fn().mockResolvedValue(fresh),
    });
    expect(await confirmSend(e, () => ready, quote, false)).toEqual({ step: 'confirm', error: rose, estimate: fresh });
    expect(e.estimate).toHaveBeenCalledWith(pending);
    // A quote that cannot be had now sends the user back to the form.
    const stuck = engine({
      send: vi.fn().mockRejectedValue(new BridgeError(rose, 'fee_above_cap')),
      estimate: vi.fn().mockRejectedValue(new BridgeError('No spendable UTXOs found.', 'not_found')),
    });
    expect(await confirmSend(stuck, () => ready, quote, false)).toEqual({ step: 'form', error: 'No spendable UTXOs found.' });
  });
});
