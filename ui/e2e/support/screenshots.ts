// Screenshots of each screen state at the window's size (1280 × 800) and at
// a narrow one (420 × 800), saved in docs/screens/ for people to look at.

import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from '@playwright/test';

export const SCREENS_DIR = fileURLToPath(new URL('../../../docs/screens', import.meta.url));

export const SIZES = [
  { width: 1280, height: 800 },
  { width: 420, height: 800 },
] as const;

/** Saves `name`-1280x800.png and `name`-420x800.png; the page keeps the
 *  size it had. `show` is scrolled into view at each size (a message at the
 *  foot of a long dialog). Set TAVRO_SCREENSHOTS=0 to skip. */
export async function saveScreens(page: Page, name: string, show?: Locator): Promise<void> {
  if (process.env.TAVRO_SCREENSHOTS === '0') return;
  mkdirSync(SCREENS_DIR, { recursive: true });
  const before = page.viewportSize();
  for (const size of SIZES) {
    await page.setViewportSize(size);
    // Let a layout that depends on the width (the header's menu) settle.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    if (show) await show.scrollIntoViewIfNeeded();
    await page.screenshot({ path: `${SCREENS_DIR}/${name}-${size.width}x${size.height}.png`, animations: 'disabled' });
  }
  if (before) await page.setViewportSize(before);
}
