// Amounts arrive over the bridge as decimal text of tavi.

/** The tavi a bridge amount text stands for; 0 when the text is not a
 *  plain decimal (a missing or damaged value shows as nothing, never fails). */
export function taviOf(text: unknown): bigint {
  if (typeof text !== 'string' || !/^[0-9]+$/.test(text)) return 0n;
  return BigInt(text);
}
