import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ProgressBar } from './ProgressBar';
import { consolidationPercent } from './consolidation-percent';

afterEach(cleanup);

describe('ProgressBar', () => {
  it.each([
    [42, false, '42', ''],
    [17, true, '17', ''],
    [18, true, '18', '18%'],
    [66.6, true, '67', '67%'],
    [-5, true, '0', ''],
    [250, true, '100', '100%'],
    [Number.NaN, true, '0', ''],
  ])('percent %s (tall: %s) reads %s and prints "%s"', (percent, tall, value, text) => {
    render(<ProgressBar percent={percent} tall={tall} />);
    const bar = screen.getByRole('progressbar');
    expect(bar.getAttribute('aria-valuenow')).toBe(value);
    expect(bar.getAttribute('aria-valuemin')).toBe('0');
    expect(bar.getAttribute('aria-valuemax')).toBe('100');
    expect(bar.textContent).toBe(text);
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(`${value}%`);
  });
});

describe('consolidationPercent', () => {
  it.each([
    ['done', 500, 200, 100],
    ['merging', 0, 0, 0],
    ['merging', -3, 0, 0],
    ['merging', 1, 1, 100],
    ['merging', 101, 101, 0],
    ['merging', 101, 51, 50],
    ['merging', 101, 1, 100],
    ['merging', 3, 2, 50],
    ['merging', 10, 20, 0],
    ['merging', 10, -5, 100],
  ])('phase %s, %s coins, %s left: %s', (phase, startCount, remaining, expected) => {
    expect(consolidationPercent({ phase, startCount, remaining })).toBe(expected);
  });
});
