// Which page buttons a pager shows: every page of a short list, otherwise the
// ends, the current page with its neighbours, and the first or last four
// pages near either end, with a gap marker wherever pages are skipped.

export type PagerItem = number | 'gap';

/** Pages of more than this many get gap markers. */
const SHOW_ALL_UP_TO = 7;

/** `page` moved into 1..pageCount (1 for an empty count). */
export function clampPage(page: number, pageCount: number): number {
  return Math.min(Math.max(1, Math.trunc(page) || 1), Math.max(1, pageCount));
}

/** The buttons of a pager at page `current` of `count`, in order; a gap
 *  marker stands between two shown pages that are not neighbours. */
export function pagerItems(current: number, count: number): PagerItem[] {
  if (count <= SHOW_ALL_UP_TO) return Array.from({ length: Math.max(0, count) }, (_, i) => i + 1);
  const c = clampPage(current, count);
  const pages = new Set([1, count, c]);
  for (const neighbour of [c - 1, c + 1]) if (neighbour > 1 && neighbour < count) pages.add(neighbour);
  if (c <= 3) [2, 3, 4].forEach((p) => pages.add(p));
  if (c >= count - 2) [count - 3, count - 2, count - 1].forEach((p) => pages.add(p));
  const sorted = [...pages].sort((a, b) => a - b);
  const items: PagerItem[] = [];
  sorted.forEach((page, i) => {
    if (i > 0 && page - sorted[i - 1] > 1) items.push('gap');
    items.push(page);
  });
  return items;
}

/** What the pager's "go to" field keeps of a typed text: its digits. */
export function pageDigits(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

/** The page the "go to" field's digits ask for, clamped; null when empty. */
export function pageFromDigits(digits: string, pageCount: number): number | null {
  if (digits === '') return null;
  return clampPage(Number(digits), pageCount);
}
