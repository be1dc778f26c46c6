// Transaction ids in lists: long enough to recognise, short enough for a row.

/** The first 8 and last 6 characters around "…"; an id of 15 characters or
 *  fewer stays whole. */
export function shortTxid(id: string): string {
  return id.length <= 15 ? id : `${id.slice(0, 8)}…${id.slice(-6)}`;
}
