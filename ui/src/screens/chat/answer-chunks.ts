// A long answer cut into parts the worker parses one after another, so the
// first screen of it is formatted and shown while the rest is still being
// parsed. A cut is made only where the next block cannot belong to the one
// before (a blank line outside code, followed by a line that starts at the
// margin and is no list item), so the parts look as the whole would. An answer
// with anything that reaches across blocks — a link or footnote definition,
// or an HTML block, which may span blank lines — is parsed whole.

/** Answers up to this size are parsed on the page at once, whole. */
export const IN_PAGE_CHARS = 2_048;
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

/** Every offset at which `text` may be cut, in order. */
function cutPoints(text: string): number[] {
  const cuts: number[] = [];
  let fence: string | null = null;
  let blankBefore = false;
  let start = 0;
  while (start < text.length) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const line = text.slice(start, end);
    const blank = line.trim() === '';
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
    } else {
      if (blankBefore && !blank && !CONTINUES.test(line)) cuts.push(start);
      fence = FENCE.exec(line)?.[1] ?? null;
    }
    blankBefore = fence === null && blank;
    start = end + 1;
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
  let from = 0;
  let best = 0;
  let target = FIRST_CHUNK_CHARS;
  for (const cut of [...cutPoints(text), text.length]) {
    while (cut - from > target && (best > from || cut < text.length)) {
      const end = best > from ? best : cut;
      chunks.push(text.slice(from, end));
      from = end;
      target = CHUNK_CHARS;
    }
    if (cut > from) best = cut;
  }
  if (from < text.length) chunks.push(text.slice(from));
  return chunks;
}
