import { describe, expect, it } from 'vitest';
import type { ActivityEntry, ReceivedEntry } from '../../bridge';
import {
  activityTypeLabel,
  emptyListText,
  filterReceived,
  filterSent,
  receivedFilterOptions,
  receivedFingerprint,
  receivedNoMatchText,
  sentAmountSign,
  sentFilterOptions,
  sentFingerprint,
  sentNoMatchText,
  sentStanding,
  showsReceivedFilter,
} from './overview-lists';

const received = (txid: string, isCoinbase: boolean | null, daaScore = '7'): ReceivedEntry => ({
  txid,
  amountTavi: '500000000',
  daaScore,
  isCoinbase,
});
const sent = (id: string, type: string, timestamp = 1700000000000): ActivityEntry => ({
  id,
  type,
  direction: type === 'consolidate' ? 'other' : 'out',
  amountTavi: '100',
  timestamp,
  fromAddress: null,
});

describe('received list', () => {
  const entries = [received('aa', true), received('bb', false), received('cc', null), received('dd', true)];

  it('counts mining rewards apart from everything else, an unknown kind counting as received', () => {
    expect(receivedFilterOptions(entries).map((o) => [o.key, o.count])).toEqual([
      ['all', 4],
      ['mining', 2],
      ['received', 2],
    ]);
    expect(filterReceived(entries, 'received').map((e) => e.txid)).toEqual(['bb', 'cc']);
    expect(filterReceived(entries, 'all')).toBe(entries);
  });

  it('shows the type filter only when some entry says whether it is a mining reward', () => {
    expect(showsReceivedFilter([received('aa', null), received('bb', null)])).toBe(false);
    expect(showsReceivedFilter([received('aa', null), received('bb', false)])).toBe(true);
    expect(showsReceivedFilter([])).toBe(false);
  });

  it('fingerprints txid, DAA score and amount', () => {
    expect(receivedFingerprint([received('aa', true, '9'), received('bb', null, '0')])).toBe('aa:9:500000000|bb:0:500000000');
    expect(receivedFingerprint([received('aa', true, '9')])).not.toBe(receivedFingerprint([received('aa', true, '10')]));
  });
});

describe('sent list', () => {
  const entries = [sent('s1', 'outgoing'), sent('c1', 'consolidate'), sent('c2', 'consolidate')];

  it('tells consolidation sweeps from payments by type', () => {
    expect(sentFilterOptions(entries).map((o) => [o.key, o.count])).toEqual([
      ['all', 3],
      ['sent', 1],
      ['consolidation', 2],
    ]);
    expect(filterSent(entries, 'consolidation').map((e) => e.id)).toEqual(['c1', 'c2']);
  });

  it('fingerprints id, amount, timestamp (0 when absent), type and standing', () => {
    const noTime = { ...sent('s1', 'outgoing'), timestamp: undefined } as unknown as ActivityEntry;
    expect(sentFingerprint([sent('s1', 'outgoing', 5), noTime])).toBe('s1:100:5:outgoing:sent|s1:100:0:outgoing:sent');
    // A send that lost to a conflict is drawn again.
    const lost = { ...sent('s1', 'outgoing', 5), notConfirmed: true };
    expect(sentFingerprint([lost])).not.toBe(sentFingerprint([sent('s1', 'outgoing', 5)]));
  });

  it.each([
    [{}, 'sent', '-', 'error'],
    [{ unconfirmed: true }, 'unconfirmed', '-', 'error'],
    [{ notConfirmed: true }, 'not-confirmed', '', 'neutral'],
    [{ unconfirmed: true, notConfirmed: true }, 'not-confirmed', '', 'neutral'],
  ])('a send with %o stands %s and its amount reads "%s" in tone %s', (flags, standing, sign, tone) => {
    const entry: ActivityEntry = { ...sent('s1', 'outgoing'), ...flags };
    expect(sentStanding(entry)).toBe(standing);
    expect(sentAmountSign(entry.direction, sentStanding(entry))).toEqual({ sign, tone });
  });

  it.each([
    ['outgoing', 'Outgoing'],
    ['consolidate', 'Consolidate'],
    ['', ''],
  ])('labels the type %j as %j', (type, label) => {
    expect(activityTypeLabel(type)).toBe(label);
  });

  it.each([
    ['in', '+', 'good'],
    ['out', '-', 'error'],
    ['other', '', 'neutral'],
  ])('signs direction %s with %j in %s', (direction, sign, tone) => {
    expect(sentAmountSign(direction)).toEqual({ sign, tone });
  });
});

describe('texts of empty and unmatched lists', () => {
  it.each([
    ['received', true, 'Loading…'],
    ['received', false, 'No incoming transactions on this address yet.'],
    ['sent', true, 'Loading…'],
    ['sent', false, 'No transactions yet.'],
  ] as const)('an empty %s list while waiting=%s reads %j', (list, waiting, text) => {
    expect(emptyListText(list, waiting)).toBe(text);
  });

  it.each([
    ['ab', 'mining', 'No received transaction matches that id or label.'],
    ['', 'mining', 'No mining payouts on this wallet.'],
    ['', 'received', 'Nothing received from anyone else — only mining payouts.'],
    ['', 'all', 'Nothing received from anyone else — only mining payouts.'],
  ] as const)('received, query %j, filter %s: %j', (query, filter, text) => {
    expect(receivedNoMatchText(query, filter)).toBe(text);
  });

  it.each([
    ['ab', 'consolidation', 'No sent transaction matches that id or label.'],
    ['', 'consolidation', 'No consolidation sweeps from this wallet.'],
    ['', 'sent', 'No payments sent from this wallet.'],
  ] as const)('sent, query %j, filter %s: %j', (query, filter, text) => {
    expect(sentNoMatchText(query, filter)).toBe(text);
  });
});
