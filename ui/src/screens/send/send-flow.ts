// The two actions of the send screen, "Estimate fee" and "Confirm & send", as
// plain async functions over the engine operations they need, so the whole
// flow is testable without a page.

import { BridgeError, errorText, type ErrorKind } from '../../bridge';
import {
  cleanDestination,
  confirmCheck,
  formConnectionError,
  mapSendError,
  priorityFeeNeedsConfirmation,
  readAmounts,
  type FeeEstimate,
  type PendingSend,
  type SendConditions,
} from './send-rules';

/** The engine operations the send screen calls. */
export interface SendEngine {
  validateAddress(text: string): Promise<boolean>;
  estimate(pending: PendingSend): Promise<FeeEstimate>;
  /** Sends `pending`, refused (kind "fee_above_cap") when its network fee
   *  would now be above `feeCapTavi`, the fee the user confirmed. */
  send(pending: PendingSend, feeCapTavi: bigint): Promise<string[]>;
}

export interface SendFields {
  destination: string;
  amountText: string;
  priorityFeeText: string;
}

export type EstimateOutcome =
  | { ok: true; pendingSend: PendingSend; estimate: FeeEstimate }
  | { ok: false; error: string };

export type ConfirmOutcome =
  | { step: 'done'; txids: string[] }
  | { step: 'form' | 'confirm'; error: string }
  /** The fee rose since the quote: the new quote, to confirm again. */
  | { step: 'confirm'; error: string; estimate: FeeEstimate };

/** Shown when a large priority fee has not been confirmed on its own. */
export const CONFIRM_PRIORITY_FEE_FIRST = 'Confirm the priority fee first (the box above the buttons).';

/** Checks the form, then asks the engine what the payment would cost.
 *  `onChecked` runs once the checks passed and the estimate starts. */
export async function estimateFee(
  engine: SendEngine,
  conditions: SendConditions,
  fields: SendFields,
  onChecked: () => void = () => undefined,
): Promise<EstimateOutcome> {
  const notReady = formConnectionError(conditions);
  if (notReady) return { ok: false, error: notReady };
  const destination = cleanDestination(fields.destination);
  if (!(await validateQuietly(engine, destination))) {
    return { ok: false, error: 'Invalid destination address for the active network.' };
  }
  const amounts = readAmounts(fields.amountText, fields.priorityFeeText, conditions.matureTavi);
  if (!amounts.ok) return amounts;
  onChecked();
  const pendingSend: PendingSend = { destination, ...amounts.value };
  try {
    return { ok: true, pendingSend, estimate: await engine.estimate(pendingSend) };
  } catch (error) {
    return { ok: false, error: errorText(error, 'Could not estimate the transaction fee.') };
  }
}

/** Checks what was estimated against the engine as it is now, then sends it
 *  with the confirmed fee as its cap. `conditions` is read after the address
 *  check, so it is the latest state. `onSending` runs once the checks passed
 *  and the send starts. When the fee rose meanwhile the engine refuses, and
 *  the answer carries a fresh quote to confirm again. */
export async function confirmSend(
  engine: SendEngine,
  conditions: () => SendConditions,
  quote: { pending: PendingSend; estimate: FeeEstimate } | null,
  priorityFeeConfirmed: boolean,
  onSending: () => void = () => undefined,
): Promise<ConfirmOutcome> {
  const valid = quote ? await validateQuietly(engine, quote.pending.destination) : false;
  const refused = confirmCheck(quote?.pending ?? null, conditions(), valid);
  if (refused) return { step: refused.retreat ? 'form' : 'confirm', error: refused.error };
  const { pending, estimate } = quote as NonNullable<typeof quote>;
  if (priorityFeeNeedsConfirmation(pending) && !priorityFeeConfirmed) {
    return { step: 'confirm', error: CONFIRM_PRIORITY_FEE_FIRST };
  }
  onSending();
  try {
    return { step: 'done', txids: await engine.send(pending, estimate.feeTavi) };
  } catch (error) {
    const kind: ErrorKind = error instanceof BridgeError ? error.kind : 'internal';
    const shown = mapSendError(kind, errorText(error, String(error)));
    if (kind !== 'fee_above_cap') return { step: 'confirm', error: shown };
    try {
      return { step: 'confirm', error: shown, estimate: await engine.estimate(pending) };
    } catch (again) {
      return { step: 'form', error: errorText(again, 'Could not estimate the transaction fee.') };
    }
  }
}

/** `validateAddress` never fails in the engine; a lost channel counts as
 *  "not valid" so nothing is sent to an unchecked address. */
async function validateQuietly(engine: SendEngine, text: string): Promise<boolean> {
  try {
    return await engine.validateAddress(text);
  } catch {
    return false;
  }
}
