// The two actions of the send screen, "Estimate fee" and "Confirm & send", as
// plain async functions over the engine operations they need, so the whole
// flow is testable without a page.

import { errorText } from '../../bridge';
import {
  cleanDestination,
  confirmCheck,
  formConnectionError,
  mapSendError,
  readAmounts,
  type FeeEstimate,
  type PendingSend,
  type SendConditions,
} from './send-rules';

/** The engine operations the send screen calls. */
export interface SendEngine {
  validateAddress(text: string): Promise<boolean>;
  estimate(pending: PendingSend): Promise<FeeEstimate>;
  send(pending: PendingSend): Promise<string[]>;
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
  | { step: 'form' | 'confirm'; error: string };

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

/** Checks what was estimated against the engine as it is now, then sends it.
 *  `conditions` is read after the address check, so it is the latest state.
 *  `onSending` runs once the checks passed and the send starts. */
export async function confirmSend(
  engine: SendEngine,
  conditions: () => SendConditions,
  pending: PendingSend | null,
  onSending: () => void = () => undefined,
): Promise<ConfirmOutcome> {
  const valid = pending ? await validateQuietly(engine, pending.destination) : false;
  const refused = confirmCheck(pending, conditions(), valid);
  if (refused) return { step: refused.retreat ? 'form' : 'confirm', error: refused.error };
  onSending();
  try {
    return { step: 'done', txids: await engine.send(pending as PendingSend) };
  } catch (error) {
    return { step: 'confirm', error: mapSendError(errorText(error, String(error))) };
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
