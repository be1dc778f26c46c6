// An answer's tree cut into slices the page draws one after another, so no
// single step of drawing a long answer holds the page: each slice holds about
// SLICE_WEIGHT nodes, and a long table is cut into tables of TABLE_ROWS rows
// that repeat its header (a table is laid out whole each time it grows).

import type { Element, ElementContent, Root, RootContent } from 'hast';

export const SLICE_WEIGHT = 600;
export const TABLE_ROWS = 200;
// Text weighs one node per this many characters.
const TEXT_PER_NODE = 2_000;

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

/** The top-level nodes of `tree` in drawing order, cut into slices. */
export function answerSlices(tree: Root): RootContent[][] {
  const slices: RootContent[][] = [];
  let slice: RootContent[] = [];
  let weight = 0;
  for (const child of tree.children) {
    for (const node of isElement(child, 'table') ? splitTable(child) : [child]) {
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
