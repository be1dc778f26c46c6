import type { Element, Root } from 'hast';
import { describe, expect, it } from 'vitest';
import { LIST_ITEMS, SLICE_WEIGHT, TABLE_ROWS, TEXT_PIECE, answerSlices, textPieces, weightOf } from './answer-slices';
import { answerTree } from './answer-tree';

const table = (rows: number) => `| n | v |\n|---|---|\n${Array.from({ length: rows }, (_, i) => `| ${i} | v${i} |`).join('\n')}`;

function tablesOf(slices: ReturnType<typeof answerSlices>): Element[] {
  return slices.flat().filter((node): node is Element => node.type === 'element' && node.tagName === 'table');
}

const bodyRows = (t: Element) => (t.children.find((c) => c.type === 'element' && c.tagName === 'tbody') as Element).children.filter((c) => c.type === 'element');

describe('an answer cut into slices', () => {
  it('keeps a short answer in one slice, in order', () => {
    const tree = answerTree('# Title\n\nSome text.\n\n- a\n- b\n\n' + table(3));
    const slices = answerSlices(tree);
    expect(slices).toHaveLength(1);
    expect(slices[0]).toEqual(tree.children);
  });

  it('cuts a 2,000-row table into tables of TABLE_ROWS rows, each with the head, rows in order', () => {
    const tables = tablesOf(answerSlices(answerTree(table(2_000))));
    expect(tables).toHaveLength(2_000 / TABLE_ROWS);
    const cells = tables.flatMap((t) => bodyRows(t).map((row) => JSON.stringify(row).match(/"value":"(v\d+)"/)![1]));
    expect(cells).toEqual(Array.from({ length: 2_000 }, (_, i) => `v${i}`));
    for (const t of tables) {
      expect(t.children.some((c) => c.type === 'element' && c.tagName === 'thead')).toBe(true);
      expect(bodyRows(t).length).toBeLessThanOrEqual(TABLE_ROWS);
    }
  });

  it.each([
    ['numbered from 1', '', 'ol', 1],
    ['numbered from 7', '', 'ol', 7],
    ['bulleted', '- ', 'ul', null],
  ])('cuts a long list %s into lists of LIST_ITEMS items, numbering carried on', (_case, bullet, tag, from) => {
    const count = LIST_ITEMS * 2 + 3;
    const marker = (i: number) => bullet || `${(from ?? 1) + i}. `;
    const text = Array.from({ length: count }, (_, i) => `${marker(i)}item ${i}`).join('\n');
    const lists = answerSlices(answerTree(text)).flat() as Element[];
    expect(lists.map((list) => list.tagName)).toEqual([tag, tag, tag]);
    expect(lists.map((list) => list.children.length)).toEqual([LIST_ITEMS, LIST_ITEMS, 3]);
    expect(lists.map((list) => list.properties.start)).toEqual(
      from === null ? [undefined, undefined, undefined] : [from, from + LIST_ITEMS, from + 2 * LIST_ITEMS],
    );
    expect(JSON.stringify(lists).match(/item \d+/g)).toEqual(Array.from({ length: count }, (_, i) => `item ${i}`));
  });

  it('keeps each slice within its weight unless one node alone is heavier', () => {
    const long = Array.from({ length: 400 }, (_, i) => `Paragraph ${i} with **bold** and \`code\`.`).join('\n\n');
    const slices = answerSlices(answerTree(`${long}\n\n${table(1_000)}\n\n${long}`));
    expect(slices.length).toBeGreaterThan(5);
    for (const slice of slices) {
      const weight = slice.reduce((sum, node) => sum + weightOf(node), 0);
      expect(slice.length === 1 || weight <= SLICE_WEIGHT).toBe(true);
    }
  });

  it('draws nothing from an empty tree', () => {
    expect(answerSlices({ type: 'root', children: [] } satisfies Root)).toEqual([]);
  });

  it('cuts a long paragraph into paragraphs of whole words', () => {
    const words = 'word '.repeat(10_000).trim();
    const paragraphs = answerSlices(answerTree(words)).flat() as Element[];
    expect(paragraphs.length).toBeGreaterThan(10);
    expect(paragraphs.every((p) => p.tagName === 'p')).toBe(true);
    const texts = paragraphs.map((p) => (p.children[0] as { value: string }).value);
    expect(texts.join('')).toBe(words);
    expect(texts.slice(0, -1).every((t) => t.endsWith(' '))).toBe(true);
  });
});

describe('plain text cut into pieces', () => {
  it.each([
    ['short text', 'a\nb', 1],
    ['lines', 'line of text\n'.repeat(2_000), 7],
    ['one line of words', 'word '.repeat(5_000), 7],
    ['no space at all', 'x'.repeat(3 * TEXT_PIECE + 1), 4],
    ['four-byte characters', '😀'.repeat(5_000), 3],
  ])('%s', (_case, text, count) => {
    const pieces = textPieces(text);
    expect(pieces.join('')).toBe(text);
    expect(pieces).toHaveLength(count);
    expect(pieces.every((piece) => piece.length <= TEXT_PIECE)).toBe(true);
    // No piece ends inside a character.
    expect(pieces.every((piece) => !/[\ud800-\udbff]$/.test(piece))).toBe(true);
  });
});
