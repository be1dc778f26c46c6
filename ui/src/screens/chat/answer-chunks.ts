// A long answer cut into parts the worker parses one after another, so the
// first screen of it is formatted and shown while the rest is still being
// parsed. A cut is made only where the next block cannot belong to the one
// before (a blank line outside code, followed by a line that starts at the
// margin and is no list item), so the parts look as the whole would; a long
// table is also cut between rows, the part after the cut starting with the
// table's head again (as the page draws it: answer-slices). An answer with
// anything that reaches across blocks — a link or footnote definition, or an
// HTML block, which may span blank lines — is parsed whole.

import { nestingDepth } from './nesting-depth';

/** Answers up to this size and nesting are parsed on the page at once,
 *  whole; a deeper one goes to the worker, as the parse's time grows with the
 *  square of the nesting. */
export const IN_PAGE_CHARS = 2_048;
export const IN_PAGE_DEPTH = 8;
/** About the first screen: the first part ends at the last cut within it. */
export const FIRST_CHUNK_CHARS = 2_048;
/** The parts after the first: fewer, larger parses. */
export const CHUNK_CHARS = 8_192;

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const CONTINUES = /^(?:[ \t]|[-*+][ \t]|\d{1,9}[.)][ \t])/;
// "]:" ends every link and footnote definition; "<" at the margin may open an
// HTML block.
const REACHES_ACROSS = /\]:|^ {0,3}</m;

/** Whether `line` closes the fence `open` opened ("```", "~~~~"). */
function closesFence(line: string, open: string): boolean {
  const match = FENCE.exec(line);
  return match !== null && match[1][0] === open[0] && match[1].length >= open.length && line.slice(match[0].length).trim() === '';
}

/** Whether the answer is parsed on the page at once (see IN_PAGE_CHARS). */
export function parsedAtOnce(text: string): boolean {
  return text.length <= IN_PAGE_CHARS && nestingDepth(text) <= IN_PAGE_DEPTH;
}

/** A place where the answer may be cut: the part after it is parsed with
 *  `head` (a table's head row and delimiter row) before it. */
interface Cut {
  at: number;
  head: string;
}

const TABLE_ROW = /^\|/;
const TABLE_DELIMITER = /^\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$/;

function cellCount(row: string): number {
  return row.trim().replace(/^\|/, '').replace(/\|$/, '').split('|').length;
}

/** Whether `row` and `delimiter`, after a blank line, surely open a table
 *  whose rows can be parsed apart: a pipe at the margin on both, as many
 *  cells in each, and no escape or code span that could hide a pipe. */
function opensTable(row: string, delimiter: string | undefined): delimiter is string {
  return (
    delimiter !== undefined &&
    TABLE_ROW.test(row) &&
    TABLE_ROW.test(delimiter) &&
    TABLE_DELIMITER.test(delimiter) &&
    !/[\\`]/.test(row) &&
    cellCount(row) === cellCount(delimiter)
  );
}

/** Every place at which `text` may be cut, in order. */
function cutPoints(text: string): Cut[] {
  const lines = text.split('\n');
  const cuts: Cut[] = [];
  let fence: string | null = null;
  let blankBefore = true;
  let tableHead = '';
  let at = 0;
  for (let index = 0; index < lines.length; at += lines[index].length + 1, index += 1) {
    const line = lines[index];
    const blank = line.trim() === '';
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
      blankBefore = false;
      continue;
    }
    if (tableHead !== '') {
      if (TABLE_ROW.test(line)) {
        cuts.push({ at, head: tableHead });
        continue;
      }
      tableHead = '';
    }
    if (blankBefore && !blank && !CONTINUES.test(line)) {
      if (index > 0) cuts.push({ at, head: '' });
      if (opensTable(line, lines[index + 1])) {
        tableHead = `${line}\n${lines[index + 1]}\n`;
        at += line.length + 1;
        index += 1;
        blankBefore = false;
        continue;
      }
    }
    fence = FENCE.exec(line)?.[1] ?? null;
    blankBefore = fence === null && blank;
  }
  return cuts;
}

/** `text` as parts to parse one after another: the first about
 *  FIRST_CHUNK_CHARS long, the others about CHUNK_CHARS, each ending at the
 *  last cut within its size (or the first beyond it); one part when no cut
 *  can be made or the answer must be parsed whole. */
export function answerChunks(text: string): string[] {
  if (text.length <= FIRST_CHUNK_CHARS || REACHES_ACROSS.test(text)) return [text];
  const chunks: string[] = [];
  let from: Cut = { at: 0, head: '' };
  let best = from;
  let target = FIRST_CHUNK_CHARS;
  for (const cut of [...cutPoints(text), { at: text.length, head: '' }]) {
    while (cut.at - from.at > target && (best.at > from.at || cut.at < text.length)) {
      const end = best.at > from.at ? best : cut;
      chunks.push(from.head + text.slice(from.at, end.at));
      from = end;
      target = CHUNK_CHARS;
    }
    if (cut.at > from.at) best = cut;
  }
  if (from.at < text.length) chunks.push(from.head + text.slice(from.at));
  return chunks;
}
