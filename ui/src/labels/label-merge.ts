// Which labels of a file an import takes. A ref the wallet has no label for
// takes the file's; a ref it has one for takes the file's only when the file
// says it was written later ("edited"). Among records of one ref in the
// file, the one written last counts (a timed one before an untimed one; the
// later line when they tie).

import type { LabelWrite } from '../bridge';
import { cleanLabel, type LabelBook } from './label-book';
import type { LabelRecord } from './label-lines';

export interface LabelMerge {
  writes: LabelWrite[];
  /** This wallet's label is as new or newer, or the file gives no time. */
  keptOwn: number;
  /** The same label is here already. */
  same: number;
  /** Another record of the same ref in the file counted instead. */
  repeated: number;
  /** Nothing is left of the label once cleaned. */
  empty: number;
}

function newer(a: LabelRecord, b: LabelRecord): LabelRecord {
  if (a.edited === b.edited) return a.line > b.line ? a : b;
  if (a.edited === null) return b;
  if (b.edited === null) return a;
  return a.edited > b.edited ? a : b;
}

export function mergeLabels(book: LabelBook, records: readonly LabelRecord[]): LabelMerge {
  const merge: LabelMerge = { writes: [], keptOwn: 0, same: 0, repeated: 0, empty: 0 };
  const latest = new Map<string, LabelRecord>();
  for (const record of records) {
    const key = `${record.type} ${record.ref}`;
    const earlier = latest.get(key);
    if (earlier) merge.repeated += 1;
    latest.set(key, earlier ? newer(earlier, record) : record);
  }
  for (const record of latest.values()) {
    const label = cleanLabel(record.label);
    const own = book[record.type].get(record.ref);
    if (label === '') merge.empty += 1;
    else if (own?.label === label) merge.same += 1;
    else if (own && (record.edited === null || record.edited <= own.edited)) merge.keptOwn += 1;
    else
      merge.writes.push({
        type: record.type,
        ref: record.ref,
        label,
        ...(record.edited === null ? {} : { edited: record.edited }),
      });
  }
  return merge;
}
