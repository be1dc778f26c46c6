// The number texts of the holder-reward panel: whole TVO, basis points as
// percentages, DAA spans as minutes or hours, and waits in days.

import { TAVI_PER_TVO, groupThousands } from '../../../format/amount';

/** The integer part of an amount in TVO, grouped, with " TVO". */
export function wholeTvo(tavi: bigint): string {
  return `${groupThousands((tavi / TAVI_PER_TVO).toString())} TVO`;
}

/** Basis points as a percentage: "75%", or "75.5%" with one decimal (cut)
 *  when not whole. */
export function bpsPercent(bps: bigint): string {
  const whole = bps / 100n;
  if (bps % 100n === 0n) return `${whole}%`;
  const sign = bps < 0n && whole === 0n ? '-' : '';
  const tenths = ((bps < 0n ? -bps : bps) % 100n) / 10n;
  return `${sign}${whole}.${tenths}%`;
}

/** A DAA span (ten per second): "{m}min" below 90 minutes (at least 1),
 *  else hours with one decimal and "h". */
export function daaDuration(daa: bigint): string {
  const minutes = Number(daa) / 600;
  if (minutes < 90) return `${Math.max(1, Math.round(minutes))}min`;
  return `${(minutes / 60).toFixed(1)}h`;
}

/** A wait in days: "reached", "~today", "~{n} days", "~{n} weeks" or
 *  "~{n} months". */
export function daysText(days: number): string {
  if (days === 0) return 'reached';
  if (days < 1) return '~today';
  if (days < 14) return `~${Math.round(days)} days`;
  if (days < 60) return `~${Math.round(days / 7)} weeks`;
  return `~${Math.round(days / 30)} months`;
}
