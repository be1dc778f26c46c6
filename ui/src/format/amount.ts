// Amount texts of the screens: tavi shown as TVO, and what the user typed
// read back as tavi. The engine keeps the same rules (engine/support/amount_text.h);
// both run against tests/data/amount-text-cases.json.
//
// Amounts are bigint tavi (1 TVO = 100,000,000 tavi); they may be negative
// for display.

export const TAVI_PER_TVO = 100_000_000n;
const TVO_DECIMALS = 8;
const MAX_TAVI = (1n << 64n) - 1n;

export class AmountError extends Error {}

// The 8-digit fraction of `magnitude` cut to `digits`, trailing zeros removed.
function fractionText(magnitude: bigint, digits: number): string {
  return (magnitude % TAVI_PER_TVO).toString().padStart(TVO_DECIMALS, '0').slice(0, digits).replace(/0+$/, '');
}

function signed(negative: boolean, whole: string, fraction: string): string {
  return (negative ? '-' : '') + whole + (fraction ? `.${fraction}` : '');
}

// Whole TVO, then up to 8 decimals without trailing zeros; no grouping.
export function formatTavi(amount: bigint): string {
  const magnitude = amount < 0n ? -amount : amount;
  return signed(amount < 0n, (magnitude / TAVI_PER_TVO).toString(), fractionText(magnitude, TVO_DECIMALS));
}

// "," between groups of three digits of the part before the first ".".
export function groupThousands(text: string): string {
  const dot = text.indexOf('.');
  let whole = dot < 0 ? text : text.slice(0, dot);
  const rest = dot < 0 ? '' : text.slice(dot);
  let sign = '';
  if (whole.startsWith('-')) {
    sign = '-';
    whole = whole.slice(1);
  }
  let grouped = '';
  for (let i = 0; i < whole.length; i += 1) {
    if (i > 0 && (whole.length - i) % 3 === 0) grouped += ',';
    grouped += whole[i];
  }
  return sign + grouped + rest;
}

// formatTavi with the fraction cut (not rounded) to 4 digits and the whole
// part grouped.
export function formatTaviShort(amount: bigint): string {
  const magnitude = amount < 0n ? -amount : amount;
  return signed(amount < 0n, groupThousands((magnitude / TAVI_PER_TVO).toString()), fractionText(magnitude, 4));
}

// A decimal TVO text (at most 8 decimals, ".5" and "5." included) in tavi;
// throws "Invalid amount." otherwise or when it does not fit in 64 bits.
export function corvaToTavi(text: string): bigint {
  const match = /^([0-9]*)(?:\.([0-9]*))?$/.exec(text.trim());
  if (!match) throw new AmountError('Invalid amount.');
  const whole = match[1];
  const fraction = match[2] ?? '';
  if ((whole === '' && fraction === '') || fraction.length > TVO_DECIMALS) throw new AmountError('Invalid amount.');
  const tavi = BigInt(whole || '0') * TAVI_PER_TVO + BigInt(fraction.padEnd(TVO_DECIMALS, '0'));
  if (tavi > MAX_TAVI) throw new AmountError('Invalid amount.');
  return tavi;
}

// What the user typed in an amount field, in tavi: white space, underscores
// and apostrophes are ignored; commas only as thousands grouping.
export function parseAmountText(text: string): bigint {
  let value = text.replace(/[\s_']/gu, '');
  if (value === '') throw new AmountError('Enter an amount.');
  if (value.includes(',')) {
    if (!/^[0-9]{1,3}(?:,[0-9]{3})+(?:\.[0-9]+)?$/.test(value)) {
      throw new AmountError('Use a dot for decimals (e.g. 12.5), not a comma.');
    }
    value = value.replaceAll(',', '');
  }
  return corvaToTavi(value);
}
