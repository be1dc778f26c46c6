// The open wallet's labels as the page holds them: one map per kind, from
// transaction id (lower case) or address to the label and when it was
// written. The engine keeps the book sealed; these are its rules of reading.

import type { LabelType, StoredLabel } from '../bridge';

/** Longer labels are cut by the engine (a note, not a document). */
export const MAX_LABEL_CHARACTERS = 255;

export interface LabelBook {
  tx: ReadonlyMap<string, StoredLabel>;
  addr: ReadonlyMap<string, StoredLabel>;
}

export const EMPTY_BOOK: LabelBook = { tx: new Map(), addr: new Map() };

export function labelBookOf(labels: readonly StoredLabel[]): LabelBook {
  const tx = new Map<string, StoredLabel>();
  const addr = new Map<string, StoredLabel>();
  for (const label of labels) (label.type === 'tx' ? tx : addr).set(label.ref, label);
  return { tx, addr };
}

/** The label of a transaction (any case of its id) or an address. */
export function labelOf(book: LabelBook, type: LabelType, ref: string): string | undefined {
  return book[type].get(type === 'tx' ? ref.toLowerCase() : ref)?.label;
}

/** Transaction id → label, for writers such as the history's CSV export. */
export function transactionLabels(book: LabelBook): ReadonlyMap<string, string> {
  return new Map([...book.tx].map(([ref, label]) => [ref, label.label]));
}

/** A label as the engine will keep it: trimmed, white space and line breaks
 *  folded to single spaces, control characters dropped, cut to
 *  MAX_LABEL_CHARACTERS code points. */
export function cleanLabel(text: string): string {
  const folded = text
    .replace(/[^\P{Cc}\p{White_Space}]/gu, '')
    .replace(/[\p{White_Space}\uFEFF]+/gu, ' ')
    .trim();
  return [...folded].slice(0, MAX_LABEL_CHARACTERS).join('');
}
