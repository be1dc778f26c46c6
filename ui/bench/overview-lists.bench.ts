import type { Page } from '@playwright/test';
import { engineCall, engineState, expect, startDevnet, test } from '../e2e/support';
import { unlockToHome, walletOnOwnServer } from '../e2e/send-support';
import { summary, writeFigures } from './figures';

// How long the overview takes to answer one page change or one search
// keystroke with both lists full (100 received, 50 sent), in Chromium, from
// the input to the new layout: the part of a frame the page spends.

const TVO = 100_000_000n;
const SAMPLES = 60;

/** Times `SAMPLES` inputs made by `act` (given the sample's number) inside
 *  the page: the click or keystroke, React's render of it, and the layout. */
function timeInputs(page: Page, act: 'page' | 'search'): Promise<number[]> {
  return page.evaluate(
    async ({ act, samples }) => {
      const list = [...document.querySelectorAll('section.tx-list')].find((section) =>
        section.querySelector('h2')?.textContent?.startsWith('Received'),
      )!;
      const input = list.querySelector<HTMLInputElement>('input[aria-label="Search id or label"]')!;
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      const times: number[] = [];
      for (let i = 0; i < samples; i += 1) {
        await nextFrame();
        const start = performance.now();
        if (act === 'page') {
          const name = i % 2 === 0 ? 'Next page' : 'Previous page';
          list.querySelector<HTMLButtonElement>(`button[aria-label="${name}"]`)!.click();
        } else {
          setValue.call(input, i % 2 === 0 ? 'a' : '');
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }
        // React renders a discrete input in a microtask queued before ours.
        await Promise.resolve();
        document.body.getBoundingClientRect();
        times.push(performance.now() - start);
      }
      return times;
    },
    { act, samples: SAMPLES },
  );
}

test('overview: page change and search keystroke on full lists', async ({ page, browser }) => {
  const devnet = await startDevnet({ blockMs: 100 });
  const wallet = await walletOnOwnServer(page, devnet);
  try {
    // Coins to pay from first, then the payments, then 100 newer receipts:
    // the explorer lists the newest transactions, payments included.
    for (let i = 0; i < 10; i += 1) await devnet.fund(wallet.address, { amountTavi: (20n * TVO).toString() });
    const outside = await browser.newPage();
    const other = await walletOnOwnServer(outside, devnet);
    await expect.poll(async () => BigInt((await engineState(page)).balance.mature), { timeout: 60_000 }).toBe(200n * TVO);
    for (let sent = 0; sent < 50; ) {
      try {
        await engineCall(page, 'engine.send', { destination: other.address, amount: TVO.toString() });
        sent += 1;
      } catch {
        // A coin still spent by the last payment; the next block frees it.
      }
      await page.waitForTimeout(250);
    }
    for (let i = 0; i < 100; i += 1) await devnet.fund(wallet.address, { amountTavi: TVO.toString() });
    await other.server.dispose();
    await outside.close();

    await unlockToHome(page);
    await expect(page.locator('.tx-list-count')).toHaveText(['100', '50'], { timeout: 60_000 });
    await page.waitForTimeout(1_000);

    writeFigures('overview-lists', [
      ...summary('overview_page_change_100_received', await timeInputs(page, 'page')),
      ...summary('overview_search_keystroke_100_received', await timeInputs(page, 'search')),
    ]);
  } finally {
    await wallet.server.dispose();
    await devnet.stop();
  }
});
