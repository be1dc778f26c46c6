// An answer's tree cut into slices the page draws one after another, so no
// single step of drawing a long answer holds the page: each slice holds about
// SLICE_WEIGHT nodes, a long table is cut into tables of TABLE_ROWS rows that
// repeat its header (a table is laid out whole each time it grows), and a
// long list into lists of LIST_ITEMS items, numbering carried on.

import type { Element, ElementContent, Root, RootContent } from 'hast';

export const SLICE_WEIGHT = 300;
export const TABLE_ROWS = 50;
export const LIST_ITEMS = 50;
/** The longest run of text laid out in one piece: a longer paragraph, or
 *  plain text, is cut after a line end or a space near this length. */
export const TEXT_PIECE = 4_096;
// Text weighs one node per this many characters: laying out text costs about
// as much per line as a few elements.
const TEXT_PER_NODE = 200;

/** Nodes under and including `node`, long texts weighing more. */
export function weightOf(node: RootContent): number {
  let weight = 0;
  const stack: RootContent[] = [node];
  while (stack.length > 0) {
    const next = stack.pop()!;
    weight += next.type === 'text' ? 1 + Math.floor(next.value.length / TEXT_PER_NODE) : 1;
    if (next.type === 'element') stack.push(...next.children);
  }
  return weight;
}

function isElement(node: RootContent | ElementContent, tagName: string): node is Element {
  return node.type === 'element' && node.tagName === tagName;
}

/** `text` cut into pieces of at most TEXT_PIECE characters, each ending
 *  after a line end or else a space when one is in its second half. */
export function textPieces(text: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > TEXT_PIECE) {
    const window = text.slice(start, start + TEXT_PIECE);
    let end = window.lastIndexOf('\n') + 1;
    if (end <= TEXT_PIECE / 2) end = window.lastIndexOf(' ') + 1;
    if (end <= TEXT_PIECE / 2) end = TEXT_PIECE;
    // Never between the two halves of a surrogate pair.
    const code = text.charCodeAt(start + end - 1);
    if (code >= 0xd800 && code <= 0xdbff) end -= 1;
    pieces.push(text.slice(start, start + end));
    start += end;
  }
  pieces.push(text.slice(start));
  return pieces;
}

/** A paragraph of one long text as paragraphs of TEXT_PIECE characters. */
function splitParagraph(paragraph: Element): Element[] {
  const [only] = paragraph.children;
  if (paragraph.children.length !== 1 || only.type !== 'text' || only.value.length <= TEXT_PIECE) return [paragraph];
  return textPieces(only.value).map((value) => ({ ...paragraph, children: [{ type: 'text', value }] }));
}

/** `table` as tables of at most TABLE_ROWS body rows, each with its head. */
export function splitTable(table: Element): Element[] {
  const head = table.children.filter((child) => isElement(child, 'thead'));
  const body = table.children.find((child): child is Element => isElement(child, 'tbody'));
  const rows = body ? body.children.filter((child) => isElement(child, 'tr')) : [];
  if (!body || rows.length <= TABLE_ROWS) return [table];
  const parts: Element[] = [];
  for (let start = 0; start < rows.length; start += TABLE_ROWS) {
    const part: Element = { ...body, children: rows.slice(start, start + TABLE_ROWS) };
    parts.push({ ...table, children: [...head, part] });
  }
  return parts;
}

/** `list` as lists of at most LIST_ITEMS items; a numbered part starts at
 *  the number its first item had. */
export function splitList(list: Element): Element[] {
  const items = list.children.filter((child) => isElement(child, 'li'));
  if (items.length <= LIST_ITEMS) return [list];
  const first = Number(list.properties.start ?? 1);
  const parts: Element[] = [];
  for (let start = 0; start < items.length; start += LIST_ITEMS) {
    const properties = list.tagName === 'ol' ? { ...list.properties, start: first + start } : list.properties;
    parts.push({ ...list, properties, children: items.slice(start, start + LIST_ITEMS) });
  }
  return parts;
}

/** A top-level node as the parts it is drawn in. */
function partsOf(node: RootContent): RootContent[] {
  if (isElement(node, 'table')) return splitTable(node);
  if (isElement(node, 'p')) return splitParagraph(node);
  if (isElement(node, 'ul') || isElement(node, 'ol')) return splitList(node);
  return [node];
}

/** The top-level nodes of `tree` in drawing order, cut into slices. */
export function answerSlices(tree: Root): RootContent[][] {
  const slices: RootContent[][] = [];
  let slice: RootContent[] = [];
  let weight = 0;
  for (const child of tree.children) {
    for (const node of partsOf(child)) {
      const nodeWeight = weightOf(node);
      if (slice.length > 0 && weight + nodeWeight > SLICE_WEIGHT) {
        slices.push(slice);
        slice = [];
        weight = 0;
      }
      slice.push(node);
      weight += nodeWeight;
    }
  }
  if (slice.length > 0) slices.push(slice);
  return slices;
}
