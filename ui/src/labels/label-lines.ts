// Labels as JSON Lines, the form wallets move labels between each other in:
// one record per line, {"type": "tx" | "addr", "ref": id or address,
// "label": text}. This wallet adds "edited", when the label was last
// written (ISO 8601, UTC), which is how an import knows which of two labels
// is newer; a record without it never replaces a label already here.

import type { LabelType, StoredLabel } from '../bridge';

/** Files above this size are refused before they are read. */
export const MAX_LABEL_FILE_BYTES = 10 * 1024 * 1024;

export interface LabelRecord {
  type: LabelType;
  /** A transaction id lower-cased, or an address as written. */
  ref: string;
  label: string;
  /** ms since the epoch, or null when the line has no readable time. */
  edited: number | null;
  /** Line number in the file, from 1. */
  line: number;
}

export interface LabelFile {
  records: LabelRecord[];
  /** Lines that could not be read as a record (not JSON, no type or ref, a
   *  transaction ref that is no id, a label that is not text). */
  brokenLines: number[];
  /** Records of kinds this wallet does not label (keys, outputs…), or
   *  without a label. */
  notLabels: number;
}

const TRANSACTION_ID = /^[0-9a-f]{64}$/i;
const ISO_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?Z$/;

/** The time of an "edited" value, or null unless it is ISO 8601 in UTC. */
export function editedTime(value: unknown): number | null {
  if (typeof value !== 'string' || !ISO_UTC.test(value)) return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

type LineReading = LabelRecord | 'broken' | 'not a label';

function readLine(text: string, line: number): LineReading {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return 'broken';
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return 'broken';
  const record = value as Record<string, unknown>;
  if (typeof record.type !== 'string' || typeof record.ref !== 'string' || record.ref === '') return 'broken';
  if (record.type !== 'tx' && record.type !== 'addr') return 'not a label';
  if (record.label === undefined || record.label === null) return 'not a label';
  if (typeof record.label !== 'string') return 'broken';
  if (record.type === 'tx' && !TRANSACTION_ID.test(record.ref)) return 'broken';
  return {
    type: record.type,
    ref: record.type === 'tx' ? record.ref.toLowerCase() : record.ref,
    label: record.label,
    edited: editedTime(record.edited),
    line,
  };
}

/** Every record of a file; a line that cannot be read is skipped and named,
 *  the rest still count. Blank lines are passed over. */
export function parseLabelLines(text: string): LabelFile {
  const file: LabelFile = { records: [], brokenLines: [], notLabels: 0 };
  const lines = text.replace(/^\uFEFF/, '').split(/\r?\n/);
  lines.forEach((content, i) => {
    if (content.trim() === '') return;
    const reading = readLine(content, i + 1);
    if (reading === 'broken') file.brokenLines.push(i + 1);
    else if (reading === 'not a label') file.notLabels += 1;
    else file.records.push(reading);
  });
  return file;
}

/** The export file's text: one line per label, transactions first. */
export function labelLines(labels: readonly StoredLabel[]): string {
  const ordered = [...labels].sort((a, b) => (a.type === b.type ? 0 : a.type === 'tx' ? -1 : 1));
  return ordered
    .map(
      (label) =>
        JSON.stringify({
          type: label.type,
          ref: label.ref,
          label: label.label,
          edited: new Date(label.edited).toISOString(),
        }) + '\n',
    )
    .join('');
}

/** "tavro-labels-<wallet>-<YYYY-MM-DD>.jsonl", the wallet's name reduced to
 *  letters, digits and dashes ("wallet" when nothing is left). */
export function labelsFileName(walletName: string, now: Date): string {
  const slug =
    walletName
      .toLowerCase()
      .normalize('NFKD')
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '')
      .slice(0, 40)
      .replace(/-+$/, '') || 'wallet';
  return `tavro-labels-${slug}-${now.toISOString().slice(0, 10)}.jsonl`;
}
