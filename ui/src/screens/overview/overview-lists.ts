// What the overview's two lists show: the kind of each entry, the type
// filters with their counts, the fingerprints that spare redraws of an
// unchanged list, and the texts of empty and unmatched lists.

import type { ActivityEntry, ReceivedEntry } from '../../bridge';
import type { TypeFilterOption } from '../../widgets/TypeFilter';

export type ReceivedKind = 'mining' | 'received';
export type SentKind = 'sent' | 'consolidation';
export type ReceivedFilter = 'all' | ReceivedKind;
export type SentFilter = 'all' | SentKind;

export function receivedKind(entry: ReceivedEntry): ReceivedKind {
  return entry.isCoinbase === true ? 'mining' : 'received';
}

export function sentKind(entry: ActivityEntry): SentKind {
  return entry.type === 'consolidate' ? 'consolidation' : 'sent';
}

/** Each entry's txid, daaScore and amount joined by ":", entries by "|". */
export function receivedFingerprint(entries: readonly ReceivedEntry[]): string {
  return entries.map((e) => `${e.txid}:${e.daaScore}:${e.amountTavi}`).join('|');
}

/** Each entry's id, amount, timestamp (0 when absent), type and standing
 *  joined by ":", entries by "|". */
export function sentFingerprint(entries: readonly ActivityEntry[]): string {
  return entries.map((e) => `${e.id}:${e.amountTavi}:${e.timestamp ?? 0}:${e.type}:${sentStanding(e)}`).join('|');
}

/** Where a sent transaction stands with the node: sent; sent but not yet
 *  accounted for; or accepted once and then lost to another spend of the
 *  same coins when the chain changed. */
export type SentStanding = 'sent' | 'unconfirmed' | 'not-confirmed';

export function sentStanding(entry: ActivityEntry): SentStanding {
  if (entry.notConfirmed === true) return 'not-confirmed';
  return entry.unconfirmed === true ? 'unconfirmed' : 'sent';
}

/** The line under a transaction that lost to another spend. */
export const NOT_CONFIRMED_LINE =
  'Not confirmed: the network accepted another spend of the same coins instead. Nothing was sent, and the ' +
  'balance no longer counts it; you can send again.';

function countBy<K extends string>(kinds: readonly K[], keys: readonly K[]): Record<K, number> {
  const counts = Object.fromEntries(keys.map((key) => [key, 0])) as Record<K, number>;
  for (const kind of kinds) counts[kind] += 1;
  return counts;
}

export function receivedFilterOptions(entries: readonly ReceivedEntry[]): TypeFilterOption<ReceivedFilter>[] {
  const counts = countBy(entries.map(receivedKind), ['mining', 'received']);
  return [
    { key: 'all', label: 'all', count: entries.length },
    { key: 'mining', label: 'mining', count: counts.mining },
    { key: 'received', label: 'received', count: counts.received },
  ];
}

export function sentFilterOptions(entries: readonly ActivityEntry[]): TypeFilterOption<SentFilter>[] {
  const counts = countBy(entries.map(sentKind), ['sent', 'consolidation']);
  return [
    { key: 'all', label: 'all', count: entries.length },
    { key: 'sent', label: 'sent', count: counts.sent },
    { key: 'consolidation', label: 'consolidation', count: counts.consolidation },
  ];
}

/** The received filter only makes sense when the explorer said, for at least
 *  one entry, whether it is a mining reward. */
export function showsReceivedFilter(entries: readonly ReceivedEntry[]): boolean {
  return entries.some((entry) => entry.isCoinbase !== null && entry.isCoinbase !== undefined);
}

export function filterReceived(entries: readonly ReceivedEntry[], filter: ReceivedFilter): readonly ReceivedEntry[] {
  return filter === 'all' ? entries : entries.filter((entry) => receivedKind(entry) === filter);
}

export function filterSent(entries: readonly ActivityEntry[], filter: SentFilter): readonly ActivityEntry[] {
  return filter === 'all' ? entries : entries.filter((entry) => sentKind(entry) === filter);
}

/** The line of a list with no entries at all. */
export function emptyListText(list: 'received' | 'sent', waiting: boolean): string {
  if (waiting) return 'Loading…';
  return list === 'received' ? 'No incoming transactions on this address yet.' : 'No transactions yet.';
}

/** The line of a list whose search or filter leaves no row. */
export function receivedNoMatchText(query: string, filter: ReceivedFilter): string {
  if (query !== '') return 'No received transaction matches that id or label.';
  if (filter === 'mining') return 'No mining payouts on this wallet.';
  return 'Nothing received from anyone else — only mining payouts.';
}

export function sentNoMatchText(query: string, filter: SentFilter): string {
  if (query !== '') return 'No sent transaction matches that id or label.';
  if (filter === 'consolidation') return 'No consolidation sweeps from this wallet.';
  return 'No payments sent from this wallet.';
}

/** "Outgoing", "Consolidate": the activity type with a capital first letter. */
export function activityTypeLabel(type: string): string {
  return type.charAt(0).toUpperCase() + type.slice(1);
}

/** Sign and colour of a sent row's amount, by the entry's direction; an
 *  amount that was not paid has neither. */
export function sentAmountSign(
  direction: string,
  standing: SentStanding = 'sent',
): { sign: string; tone: 'good' | 'error' | 'neutral' } {
  if (standing === 'not-confirmed') return { sign: '', tone: 'neutral' };
  if (direction === 'in') return { sign: '+', tone: 'good' };
  if (direction === 'out') return { sign: '-', tone: 'error' };
  return { sign: '', tone: 'neutral' };
}
