import { describe, expect, it } from 'vitest';
import { bpsPercent, daaDuration, daysText, wholeTvo } from './holder-reward-format';

describe('holder-reward numbers', () => {
  it.each([
    [10_000n, '100%'],
    [7_500n, '75%'],
    [7_550n, '75.5%'],
    [7_559n, '75.5%'],
    [5n, '0.0%'],
    [0n, '0%'],
  ])('%s bps reads %s', (bps, text) => {
    expect(bpsPercent(bps)).toBe(text);
  });

  it.each([
    [0n, '1min'],
    [600n, '1min'],
    [36_000n, '60min'],
    [53_400n, '89min'],
    [54_000n, '1.5h'],
    [864_000n, '24.0h'],
  ])('%s DAA lasts %s', (daa, text) => {
    expect(daaDuration(daa)).toBe(text);
  });

  it.each([
    [0, 'reached'],
    [0.4, '~today'],
    [1, '~1 days'],
    [13.4, '~13 days'],
    [14, '~2 weeks'],
    [59.9, '~9 weeks'],
    [60, '~2 months'],
    [400, '~13 months'],
  ])('%s days read %s', (days, text) => {
    expect(daysText(days)).toBe(text);
  });

  it('shows whole TVO, grouped, the fraction cut', () => {
    expect(wholeTvo(123_456_799_999_999n)).toBe('1,234,567 TVO');
    expect(wholeTvo(99_999_999n)).toBe('0 TVO');
  });
});
