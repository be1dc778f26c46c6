// Fiat values of the screens: an amount of tavi at the market ticker's USD
// price, and the 24-hour change. The engine keeps the same rules
// (engine/services/market_feed.h); both run against tests/data/usd-format-cases.json.

import type { MarketTicker } from '../bridge/wire.generated';

export type { MarketTicker };

export type ChangePercent = { text: string; direction: 'up' | 'down' | 'flat' };

const UNITS = 100_000_000n; // 10^-8 USD per 1 USD

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+$)/g, ',');
}

// "$1,234.56" for a dollar or more (cut, not rounded); below that 4 digits,
// or the leading zeros plus 2 digits (at most 8), trailing zeros removed;
// "-" first for a negative amount; "$0.00" for a zero amount or price.
export function formatUsd(tavi: bigint, ticker: Pick<MarketTicker, 'priceInt' | 'priceScale'>): string {
  const priceInt = BigInt(ticker.priceInt);
  if (tavi === 0n || priceInt === 0n) return '$0.00';
  const negative = tavi < 0n;
  const magnitude = negative ? -tavi : tavi;
  const value = (magnitude * priceInt) / 10n ** BigInt(ticker.priceScale); // units of 10^-8 USD
  const whole = value / UNITS;
  const frac = (value % UNITS).toString().padStart(8, '0');
  const sign = negative ? '-' : '';
  if (whole >= 1n) return `${sign}$${groupThousands(whole.toString())}.${frac.slice(0, 2)}`;
  let shown = frac.slice(0, 4);
  if (frac.startsWith('0000')) {
    const zeros = frac.search(/[^0]/);
    shown = frac.slice(0, zeros < 0 ? 8 : Math.min(zeros + 2, 8));
  }
  shown = shown.replace(/0+$/, '');
  return `${sign}$0.${shown || '00'}`;
}

const DECIMAL_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

// The change with "%" (and "+" for a rise not already signed) and its
// direction; null for an empty text or one that is not a decimal number.
export function formatChangePercent(changePercent: string): ChangePercent | null {
  if (!changePercent || !DECIMAL_NUMBER.test(changePercent)) return null;
  const value = Number(changePercent);
  if (!Number.isFinite(value)) return null;
  const signed = changePercent.startsWith('+') || changePercent.startsWith('-');
  const text = `${signed || value === 0 ? '' : '+'}${changePercent}%`;
  return { text, direction: value > 0 ? 'up' : value < 0 ? 'down' : 'flat' };
}
