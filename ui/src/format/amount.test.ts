// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { corvaToTavi, formatTavi, formatTaviShort, groupThousands, parseAmountText } from './amount';

// The case table the engine's copy of these rules runs too.
type Reading = { text: string; tavi?: string; error?: string };
const table = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../../tests/data/amount-text-cases.json', import.meta.url)), 'utf8'),
) as {
  formatTavi: { tavi: string; text: string }[];
  formatTaviShort: { tavi: string; text: string }[];
  groupThousands: { text: string; grouped: string }[];
  corvaToTavi: Reading[];
  parseAmountText: Reading[];
};

function outcome(read: (text: string) => bigint, text: string): { tavi: string } | { error: string } {
  try {
    return { tavi: read(text).toString() };
  } catch (e) {
    return { error: (e as Error).message };
  }
}

function expected(c: Reading): { tavi: string } | { error: string } {
  return c.tavi !== undefined ? { tavi: c.tavi } : { error: c.error as string };
}

describe('amount texts', () => {
  it.each(table.formatTavi)('formatTavi($tavi) is $text', ({ tavi, text }) => {
    expect(formatTavi(BigInt(tavi))).toBe(text);
  });
  it.each(table.formatTaviShort)('formatTaviShort($tavi) is $text', ({ tavi, text }) => {
    expect(formatTaviShort(BigInt(tavi))).toBe(text);
  });
  it.each(table.groupThousands)('groupThousands("$text") is $grouped', ({ text, grouped }) => {
    expect(groupThousands(text)).toBe(grouped);
  });
  it.each(table.corvaToTavi)('corvaToTavi(%j)', (c) => {
    expect(outcome(corvaToTavi, c.text)).toEqual(expected(c));
  });
  it.each(table.parseAmountText)('parseAmountText(%j)', (c) => {
    expect(outcome(parseAmountText, c.text)).toEqual(expected(c));
  });
});
