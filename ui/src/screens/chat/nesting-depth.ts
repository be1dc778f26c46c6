// How deeply an answer nests quotes and lists. The Markdown parser's time
// grows with the square of the nesting and its recursion overflows the stack
// past a few hundred levels, so a deeper answer is shown as plain text.

export const MAX_FORMATTED_DEPTH = 32;

const FENCE = /^\s*(?:```|~~~)/;

/** The deepest nesting of any line outside fenced code: each ">" of its
 *  leading part counts one level, each two further columns of indentation
 *  one more. */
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
      let quotes = 0;
      let columns = 0;
      for (let i = start; i < end; i += 1) {
        const c = text.charCodeAt(i);
        if (c === 0x3e) {
          quotes += 1; // ">", with the one space that may follow it
          if (text.charCodeAt(i + 1) === 0x20) i += 1;
        } else if (c === 0x20) columns += 1;
        else if (c === 0x09) columns += 4;
        else break;
      }
      deepest = Math.max(deepest, quotes + Math.floor(columns / 2));
    }
    start = end + 1;
  }
  return deepest;
}

/** Whether the answer is shallow enough to format. */
export function formattable(text: string): boolean {
  return nestingDepth(text) <= MAX_FORMATTED_DEPTH;
}
