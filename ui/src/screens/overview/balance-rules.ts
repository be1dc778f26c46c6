// How the balance panel draws the numbers: the size step of a long balance,
// and the market line's change arrow.

import type { ChangePercent } from '../../format/usd';

/** 0 for the full size; 1 once the text is longer than 9 characters; 2 once
 *  longer than 12, so that the balance stays on one line. */
export function balanceSizeStep(text: string): 0 | 1 | 2 {
  if (text.length > 12) return 2;
  return text.length > 9 ? 1 : 0;
}

export interface ChangeLine {
  /** "▲ 1.5% 24h", "▼ 2% 24h" or "0% 24h". */
  text: string;
  tone: 'good' | 'error' | 'neutral';
}

/** The 24-hour change under the fiat value: an arrow for a rise or fall, the
 *  change without its sign, and " 24h". */
export function changeLine(change: ChangePercent): ChangeLine {
  const unsigned = change.text.replace(/^[+-]/, '');
  if (change.direction === 'up') return { text: `▲ ${unsigned} 24h`, tone: 'good' };
  if (change.direction === 'down') return { text: `▼ ${unsigned} 24h`, tone: 'error' };
  return { text: `${unsigned} 24h`, tone: 'neutral' };
}
