// The send screen's rules, free of React and of the bridge: reading the typed
// amounts, the checks before an estimate and before sending, the wording of
// engine failures, the amount preview and the send-max figure.

import { errorText, type ConnectionState, type ErrorKind } from '../../bridge';
import { formatTavi, groupThousands, parseAmountText } from '../../format/amount';

/** Kept back by "send max": the network's minimum fee (0.3 TVO). */
export const SEND_MAX_RESERVE_TAVI = 30_000_000n;

/** What the checks need to know of the engine at the moment they run. */
export interface SendConditions {
  conn: ConnectionState;
  synced: boolean;
  matureTavi: bigint;
}

/** What an estimate was made for, and what "Confirm & send" sends. */
export interface PendingSend {
  destination: string;
  amountTavi: bigint;
  priorityFeeTavi: bigint;
}

export interface FeeEstimate {
  feeTavi: bigint;
  totalTavi: bigint;
}

export type Checked<T> = { ok: true; value: T } | { ok: false; error: string };

export function isReady(c: Pick<SendConditions, 'conn' | 'synced'>): boolean {
  return c.conn === 'connected' && c.synced;
}

/** Everything above the reserve, or 0 when the balance does not exceed it. */
export function maxSendable(matureTavi: bigint): bigint {
  return matureTavi > SEND_MAX_RESERVE_TAVI ? matureTavi - SEND_MAX_RESERVE_TAVI : 0n;
}

/** The amount text "send max" fills in. */
export function sendMaxAmountText(matureTavi: bigint): string {
  return groupThousands(formatTavi(maxSendable(matureTavi)));
}

/** An address holds no white space: blanks and line breaks picked up by a
 *  copy (a wrapped line, a trailing newline) are dropped, and the field shows
 *  the result. */
export function cleanDestination(typed: string): string {
  return typed.replace(/\s+/gu, '');
}

/** The amount and the optional priority fee in tavi, or the first reason
 *  they cannot be sent. */
export function readAmounts(
  amountText: string,
  priorityFeeText: string,
  matureTavi: bigint,
): Checked<{ amountTavi: bigint; priorityFeeTavi: bigint }> {
  let amountTavi: bigint;
  try {
    amountTavi = parseAmountText(amountText);
  } catch (error) {
    return { ok: false, error: errorText(error, 'Invalid amount.') };
  }
  let priorityFeeTavi = 0n;
  if (priorityFeeText.trim() !== '') {
    try {
      priorityFeeTavi = parseAmountText(priorityFeeText);
    } catch (error) {
      return { ok: false, error: errorText(error, 'Invalid amount.') };
    }
  }
  if (amountTavi <= 0n) return { ok: false, error: 'Amount must be greater than 0.' };
  if (amountTavi > matureTavi) return { ok: false, error: 'Amount exceeds your available (mature) balance.' };
  return { ok: true, value: { amountTavi, priorityFeeTavi } };
}

/** The connection half of the form check; null when a check may go on. */
export function formConnectionError(c: Pick<SendConditions, 'conn' | 'synced'>): string | null {
  if (c.conn !== 'connected') return 'Not connected to a node.';
  if (!c.synced) return 'Node is not synced yet. Please wait.';
  return null;
}

/** The checks "Confirm & send" makes before it sends; `retreat` sends the
 *  user back to the form, otherwise they stay on the summary. */
export function confirmCheck(
  pending: PendingSend | null,
  c: SendConditions,
  destinationValid: boolean,
): { error: string; retreat: boolean } | null {
  if (!pending) return { error: 'Please estimate the transaction again.', retreat: true };
  if (c.conn !== 'connected') return { error: 'Not connected to a node.', retreat: false };
  if (!c.synced) return { error: 'Node is not synced. Please wait.', retreat: false };
  if (!destinationValid) return { error: 'Destination address is not valid for the active network.', retreat: true };
  if (pending.amountTavi > c.matureTavi) return { error: 'Amount now exceeds your available balance.', retreat: true };
  return null;
}

/** Engine send failures in the words the send screen uses, decided by the
 *  failure's kind: a wrong password and a node that cannot be used get the
 *  screen's short texts; everything else, above all the warning about a
 *  payment whose outcome is not known yet, is shown as the engine wrote it. */
export function mapSendError(kind: ErrorKind, message: string): string {
  switch (kind) {
    case 'wrong_password':
      return 'Wrong password.';
    case 'not_connected':
    case 'not_synced':
      return 'Not connected to a node.';
    default:
      return message;
  }
}

/** A priority fee above this share of the amount asks for a second
 *  confirmation: more than 10 %. */
export const PRIORITY_FEE_SHARE_PERCENT = 10n;
/** ...or above this, whatever the amount: 10 TVO. */
export const PRIORITY_FEE_CEILING_TAVI = 1_000_000_000n;

/** Whether the priority fee is large enough that the user must confirm it
 *  on its own before sending. */
export function priorityFeeNeedsConfirmation(p: Pick<PendingSend, 'amountTavi' | 'priorityFeeTavi'>): boolean {
  return p.priorityFeeTavi * 100n > p.amountTavi * PRIORITY_FEE_SHARE_PERCENT || p.priorityFeeTavi > PRIORITY_FEE_CEILING_TAVI;
}

/** The line under the amount field; null while the field is blank. */
export function amountPreview(amountText: string): { error: boolean; text: string } | null {
  if (amountText.trim() === '') return null;
  try {
    const tvo = groupThousands(formatTavi(parseAmountText(amountText)));
    return { error: false, text: `= ${tvo.includes('.') ? tvo : `${tvo}.0`} TVO` };
  } catch (error) {
    return { error: true, text: errorText(error, 'Invalid amount.') };
  }
}
