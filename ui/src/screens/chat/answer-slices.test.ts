import type { Element, Root } from 'hast';
import { describe, expect, it } from 'vitest';
import { SLICE_WEIGHT, TABLE_ROWS, answerSlices, weightOf } from './answer-slices';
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

  it('cuts a 5,000-row table into tables of 200 rows, each with the head, rows in order', () => {
    const tables = tablesOf(answerSlices(answerTree(table(5_000))));
    expect(tables).toHaveLength(5_000 / TABLE_ROWS);
    const cells = tables.flatMap((t) => bodyRows(t).map((row) => JSON.stringify(row).match(/"value":"(v\d+)"/)![1]));
    expect(cells).toEqual(Array.from({ length: 5_000 }, (_, i) => `v${i}`));
    for (const t of tables) {
      expect(t.children.some((c) => c.type === 'element' && c.tagName === 'thead')).toBe(true);
      expect(bodyRows(t).length).toBeLessThanOrEqual(TABLE_ROWS);
    }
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
});
