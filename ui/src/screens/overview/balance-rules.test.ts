import { describe, expect, it } from 'vitest';
import { formatChangePercent } from '../../format/usd';
import { balanceSizeStep, changeLine } from './balance-rules';

describe('balance size', () => {
  it.each([
    ['0', 0],
    ['123,456.78', 1],
    ['1,234.5678', 1],
    ['12,345.678', 1],
    ['123,456.789', 1],
    ['1,234,567.89', 1],
    ['1,234,567.891', 2],
  ] as const)('%s draws at step %i', (text, step) => {
    expect(balanceSizeStep(text)).toBe(step);
  });
});

describe('24-hour change', () => {
  it.each([
    ['1.5', '▲ 1.5% 24h', 'good'],
    ['-2.25', '▼ 2.25% 24h', 'error'],
    ['0', '0% 24h', 'neutral'],
    ['+3', '▲ 3% 24h', 'good'],
  ])('%s reads %j in %s', (change, text, tone) => {
    expect(changeLine(formatChangePercent(change)!)).toEqual({ text, tone });
  });
});
