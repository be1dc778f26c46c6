// The part of a long answer worth formatting on the page at once, while the
// worker parses the whole: whole blocks from its start, about the first
// screen of it. A cut is made only where the next block cannot belong to the
// one before (a blank line outside code, followed by a line that starts at
// the margin and is no list item), so the part looks as it will in the whole.

/** Answers up to this size are parsed on the page at once, whole. */
export const IN_PAGE_CHARS = 2_048;

const FENCE = /^\s*(?:```|~~~)/;
const CONTINUES = /^(?:[ \t]|[-*+][ \t]|\d{1,9}[.)][ \t])/;

/** The length of the answer's formatted-at-once part: 0 when no clean cut
 *  lies within IN_PAGE_CHARS. */
export function previewLength(text: string): number {
  let cut = 0;
  let inFence = false;
  let start = 0;
  let blankBefore = false;
  while (start < text.length && start <= IN_PAGE_CHARS) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    if (FENCE.test(line)) {
      if (!inFence && blankBefore) cut = start;
      inFence = !inFence;
    } else if (!inFence && line.trim() !== '' && blankBefore && !CONTINUES.test(line)) {
      cut = start;
    }
    blankBefore = !inFence && line.trim() === '';
    start = end + 1;
  }
  return cut;
}
