// Importing a labels file into the open wallet: read within the size limit,
// parse, merge with the wallet's book, write in batches that fit the
// bridge's messages, and say what was taken and skipped.

import type { LabelWrite, LabelWriteCounts } from '../bridge';
import { FileTooLargeError, readTextFile } from '../host/read-file';
import type { LabelBook } from './label-book';
import { MAX_LABEL_FILE_BYTES, parseLabelLines, type LabelFile } from './label-lines';
import { mergeLabels, type LabelMerge } from './label-merge';

/** Writes per message stay well below the bridge's 1 MiB. */
const BATCH_BYTES = 256 * 1024;

export const FILE_TOO_LARGE = 'This file is larger than 10 MiB. Labels files above that size are not read.';

/** The narrow seam to the engine. */
export type PutLabels = (writes: LabelWrite[]) => Promise<LabelWriteCounts>;

export interface LabelImport {
  taken: number;
  skipped: number;
  summary: string;
  /** Set when the wallet's earlier labels could not be read (kept aside). */
  notice: string | null;
}

export function batchesOf(writes: readonly LabelWrite[], maxBytes = BATCH_BYTES): LabelWrite[][] {
  const batches: LabelWrite[][] = [];
  let batch: LabelWrite[] = [];
  let bytes = 0;
  for (const write of writes) {
    const size = new TextEncoder().encode(JSON.stringify(write)).length + 1;
    if (batch.length > 0 && bytes + size > maxBytes) {
      batches.push(batch);
      batch = [];
      bytes = 0;
    }
    batch.push(write);
    bytes += size;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

function plural(n: number, one: string, many = `${one}s`): string {
  return `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;
}

function lineList(lines: readonly number[]): string {
  const shown = lines.slice(0, 5).map((n) => n.toLocaleString('en-US'));
  const more = lines.length - shown.length;
  if (more > 0) return `${shown.join(', ')} and ${plural(more, 'more')}`;
  if (shown.length === 1) return shown[0];
  return `${shown.slice(0, -1).join(', ')} and ${shown[shown.length - 1]}`;
}

/** "Took 3 labels. Skipped 4: …. Line 7 could not be read." */
export function importSummary(file: LabelFile, merge: LabelMerge, counts: Omit<LabelWriteCounts, 'notice'>) {
  const reasons: [number, string][] = [
    [merge.keptOwn, 'this wallet’s label is as new or newer'],
    [merge.same, 'already here'],
    [merge.repeated, 'repeated in the file'],
    [counts.notThisWallet, 'another wallet’s address'],
    [merge.empty + file.notLabels + counts.invalid, 'not a transaction or address label'],
    [file.brokenLines.length, 'could not be read'],
  ];
  const skipped = reasons.reduce((sum, [n]) => sum + n, 0);
  const taken = counts.stored;
  const parts = [`Took ${plural(taken, 'label')}.`];
  if (skipped > 0) {
    const why = reasons.filter(([n]) => n > 0).map(([n, reason]) => `${n.toLocaleString('en-US')} ${reason}`);
    parts.push(`Skipped ${skipped.toLocaleString('en-US')}: ${why.join('; ')}.`);
  }
  if (file.brokenLines.length > 0) {
    const lines = file.brokenLines.length === 1 ? 'Line' : 'Lines';
    parts.push(`${lines} ${lineList(file.brokenLines)} could not be read.`);
  }
  return { taken, skipped, summary: parts.join(' ') };
}

/** Imports `file` into the wallet whose book is `book`. Throws
 *  FILE_TOO_LARGE as an Error above 10 MiB, and the engine's errors. */
export async function importLabelFile(file: Blob, book: LabelBook, putLabels: PutLabels): Promise<LabelImport> {
  let text: string;
  try {
    text = await readTextFile(file, MAX_LABEL_FILE_BYTES);
  } catch (error) {
    if (error instanceof FileTooLargeError) throw new Error(FILE_TOO_LARGE, { cause: error });
    throw error;
  }
  const parsed = parseLabelLines(text);
  const merge = mergeLabels(book, parsed.records);
  const counts = { stored: 0, removed: 0, notThisWallet: 0, invalid: 0 };
  let notice: string | null = null;
  for (const batch of batchesOf(merge.writes)) {
    const answer = await putLabels(batch);
    counts.stored += answer.stored;
    counts.notThisWallet += answer.notThisWallet;
    counts.invalid += answer.invalid;
    notice ??= answer.notice;
  }
  return { ...importSummary(parsed, merge, counts), notice };
}
