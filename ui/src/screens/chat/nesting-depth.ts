// How deeply an answer nests containers: quotes and list items. The Markdown
// parser's time grows with the square of the nesting and its recursion
// overflows the stack past a few hundred levels, so a deeper answer is shown
// as plain text. Containers may open one after another on a single line
// ("- - - x", "1. 1. x", "> - > x"), so every marker of a line's leading part
// counts, not only its indentation.

export const MAX_FORMATTED_DEPTH = 32;

const FENCE = /^\s*(?:```|~~~)/;
const SPACE = 0x20;
const TAB = 0x09;

function isDigit(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

function isBlankOrEnd(text: string, i: number, end: number): boolean {
  if (i >= end) return true;
  const c = text.charCodeAt(i);
  return c === SPACE || c === TAB;
}

/** Where the list marker at `i` ends ("-", "*", "+", or up to nine digits
 *  and "." or ")", then a blank or the line's end), or -1 when there is none. */
function listMarkerEnd(text: string, i: number, end: number): number {
  const c = text.charCodeAt(i);
  if (c === 0x2d || c === 0x2a || c === 0x2b) return isBlankOrEnd(text, i + 1, end) ? i + 1 : -1;
  let j = i;
  while (j < end && j - i < 9 && isDigit(text.charCodeAt(j))) j += 1;
  if (j === i || j >= end) return -1;
  const close = text.charCodeAt(j);
  if (close !== 0x2e && close !== 0x29) return -1;
  return isBlankOrEnd(text, j + 1, end) ? j + 1 : -1;
}

/** The nesting of one line from `start` to `end`: each quote marker and each
 *  list marker of its leading part counts one level, and each two columns of
 *  indentation one more. */
function lineDepth(text: string, start: number, end: number): number {
  let containers = 0;
  let columns = 0;
  let i = start;
  while (i < end) {
    const c = text.charCodeAt(i);
    if (c === SPACE) {
      columns += 1;
      i += 1;
    } else if (c === TAB) {
      columns += 4;
      i += 1;
    } else if (c === 0x3e) {
      containers += 1; // ">", with the one space that may follow it
      i += text.charCodeAt(i + 1) === SPACE ? 2 : 1;
    } else {
      const markerEnd = listMarkerEnd(text, i, end);
      if (markerEnd < 0) break;
      containers += 1; // the marker, with the one space that follows it
      i = markerEnd + 1;
    }
  }
  return containers + Math.floor(columns / 2);
}

/** The deepest nesting of any line outside fenced code. */
export function nestingDepth(text: string): number {
  let deepest = 0;
  let inFence = false;
  let start = 0;
  while (start <= text.length) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    if (FENCE.test(text.slice(start, Math.min(end, start + 400)))) {
      inFence = !inFence;
    } else if (!inFence) {
      deepest = Math.max(deepest, lineDepth(text, start, end));
    }
    start = end + 1;
  }
  return deepest;
}

/** Whether the answer is shallow enough to format. */
export function formattable(text: string): boolean {
  return nestingDepth(text) <= MAX_FORMATTED_DEPTH;
}
