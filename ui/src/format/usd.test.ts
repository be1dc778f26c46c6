// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { formatChangePercent, formatUsd } from './usd';

// The case table the engine's copy of these rules runs too.
const table = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../../tests/data/usd-format-cases.json', import.meta.url)), 'utf8'),
) as {
  formatUsd: { price: string; tavi: string; text: string }[];
  formatChangePercent: { change: string; text?: string; direction?: string }[];
};

function tickerOf(price: string) {
  const point = price.indexOf('.');
  return { priceInt: price.replace('.', ''), priceScale: point < 0 ? 0 : price.length - point - 1 };
}

describe('formatUsd', () => {
  it.each(table.formatUsd)('$tavi tavi at $price USD is $text', ({ price, tavi, text }) => {
    expect(formatUsd(BigInt(tavi), tickerOf(price))).toBe(text);
  });
});

describe('formatChangePercent', () => {
  it.each(table.formatChangePercent)('"$change"', ({ change, text, direction }) => {
    expect(formatChangePercent(change)).toEqual(text === undefined ? null : { text, direction });
  });
});
