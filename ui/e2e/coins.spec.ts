import type { Page } from '@playwright/test';
import {
  createWalletAndOpenHome,
  engineCall,
  engineState,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  saveScreens,
  test,
} from './support';
import { openOverlay } from './send-support';

// Consolidation against the real engine and devnet: 2,000 small coins, the
// cost to accept, a run followed with its progress and the banner, in the
// background and back, stopped mid-run, then a full run down to one coin;
// all while the inactivity lock (one minute, on a controlled clock) keeps
// still.

const COIN_TAVI = 50_000_000n;
const COINS = 2_000;

/** The wallet spends ordinary coins once they are 16 DAA old: waits for 20. */
async function waitForCoinsToMature(page: Page): Promise<void> {
  const daa = async () => BigInt((await engineState(page)).nodeDaa ?? '0');
  const now = await daa();
  await expect.poll(async () => (await daa()) >= now + 20n, { timeout: 30_000 }).toBe(true);
}

test('2,000 coins: estimate, accept, run with progress and banner, stop mid-run, then a full run to one coin', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(420_000);
  await page.clock.install();
  await openApp(page, server, devnet);
  await engineCall(page, 'engine.saveAutoLockMinutes', { minutes: 1 });
  await page.reload();
  const wallet = await createWalletAndOpenHome(page);
  await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: COIN_TAVI.toString(), count: COINS });
  // The wallet spends ordinary coins once they are 16 DAA old.
  await waitForCoinsToMature(page);

  const dialog = await openOverlay(page, 'Consolidate', 'Consolidate UTXOs');
  const card = dialog.getByRole('region', { name: 'Coins' });
  await expect(card).toContainText('Coins (UTXOs) on this wallet2000');
  await expect(card).toContainText('Total1,000 TVO');
  const start = dialog.getByRole('button', { name: 'Consolidate', exact: true });
  await expect(start).toBeDisabled();
  await expect(start).toHaveAttribute('title', 'Estimate the cost first');
  await saveScreens(page, 'coins-start');
  await expectAccessible(page, 'coins start');

  await dialog.getByRole('button', { name: 'Estimate what this will cost' }).click();
  const cost = dialog.getByRole('region', { name: 'Estimated cost' });
  await expect(cost).toContainText('UTXOs to sweep2000');
  await expect(cost).toContainText('Transactions needed26');
  await expect(cost).toContainText('Rounds2');
  await expect(cost).toContainText('Total network fee7.8 TVO');
  await expect(cost.getByText('Runs', { exact: true })).toHaveCount(0);
  await expect(start).toHaveAttribute('title', 'Accept the fee to continue');
  await saveScreens(page, 'coins-estimate');
  await expectAccessible(page, 'coins estimate');
  await dialog.getByLabel('I accept paying up to 7.8 TVO in network fees.').check();
  await expect(start).toBeEnabled();

  // First run: stopped once transactions are accepted. The node answers
  // slowly meanwhile, so the stop lands while the run still has work left.
  await devnet.fault('delay', { delayMs: 3_000, durationMs: 60_000 });
  await start.click();
  await expect(dialog.getByRole('button', { name: 'Run in background' })).toBeVisible({ timeout: 30_000 });
  await expect(dialog.getByRole('progressbar', { name: 'Consolidation progress' })).toBeVisible();
  await expect(card).toContainText(/Round 1\/2 · /, { timeout: 30_000 });
  await expect(card).toContainText('2000 → ', { timeout: 30_000 });
  await saveScreens(page, 'coins-running');
  await expectAccessible(page, 'coins running');

  await dialog.getByRole('button', { name: 'Run in background' }).click();
  await expect(dialog).toHaveCount(0);
  const banner = page.getByText(/^Consolidating · round \d+\/\d+ · \d+ txs?$/);
  await expect(banner).toBeVisible();
  await saveScreens(page, 'coins-banner');
  await expectAccessible(page, 'home with the consolidation banner');
  // No inactivity lock while the run runs, however long nobody touches anything.
  await page.clock.fastForward('02:00');
  await expect(banner).toBeVisible();
  await expect(page.getByRole('button', { name: 'Unlock' })).toHaveCount(0);

  const again = await openOverlay(page, 'Consolidate', 'Consolidate UTXOs');
  await expect(again.getByRole('button', { name: 'Stop' })).toBeVisible();
  await expect(again.getByRole('region', { name: 'Coins' })).toContainText(/[1-9]\d* txs?/, { timeout: 60_000 });
  await again.getByRole('button', { name: 'Stop' }).click();
  await expect(again.getByRole('button', { name: 'Stopping…' })).toBeDisabled();
  await expect(again.getByRole('heading', { name: 'Stopped', exact: true })).toBeVisible({ timeout: 120_000 });
  await devnet.fault('clear');
  const stopped = (await engineState(page)).consolidateRun!;
  expect(stopped.phase).toBe('stopped');
  expect(stopped.txids.length).toBeGreaterThan(0);
  expect(stopped.txids.length).toBeLessThanOrEqual(26);
  const plural = stopped.txids.length === 1 ? 'transaction' : 'transactions';
  await expect(again.getByText(new RegExp(`^${stopped.txids.length} ${plural} submitted, `))).toBeVisible();
  await expect(again.getByRole('region', { name: 'Transaction ids' }).getByLabel('Transaction id')).toHaveCount(
    stopped.txids.length,
  );
  await saveScreens(page, 'coins-stopped');
  await expectAccessible(page, 'coins stopped');
  // What was accepted stays: the consolidations are in the activity list.
  const consolidations = (await engineCall(page, 'engine.history', { limit: 100 })).filter(
    (entry) => entry.type === 'consolidate',
  );
  expect(consolidations.map((entry) => entry.id).sort()).toEqual([...stopped.txids].sort());

  // Second run: all the way down to one coin, once the merged coins of the
  // first run (stopped before its wait for maturity) are old enough.
  await waitForCoinsToMature(page);
  await again.getByRole('button', { name: 'Consolidate again' }).click();
  await again.getByRole('button', { name: 'Estimate what this will cost' }).click();
  const fee = await again.getByRole('region', { name: 'Estimated cost' }).locator('.coins-cost-fee dd').textContent();
  await again.getByLabel(`I accept paying up to ${fee} in network fees.`).check();
  await again.getByRole('button', { name: 'Consolidate', exact: true }).click();
  await expect(again.getByRole('button', { name: 'Stop' })).toBeVisible({ timeout: 30_000 });
  await page.clock.fastForward('02:00');
  await expect(again.getByRole('heading', { name: 'Done ✓' })).toBeVisible({ timeout: 240_000 });
  await expect(again.getByText(/Everything is consolidated into a single UTXO\./)).toBeVisible({ timeout: 30_000 });
  await expect(again.getByRole('region', { name: 'Coins' })).toContainText('Coins (UTXOs) on this wallet1');
  const nothingLeft = again.getByRole('button', { name: 'Consolidate again' });
  await expect(nothingLeft).toBeDisabled();
  await expect(nothingLeft).toHaveAttribute('title', 'Nothing left to consolidate');
  await saveScreens(page, 'coins-done');
  await expectAccessible(page, 'coins done');

  await again.getByRole('button', { name: 'Done' }).click();
  await expect(again).toHaveCount(0);
  expect((await engineState(page)).consolidateRun).toBeNull();
  // With the run over, the inactivity countdown runs again.
  await page.clock.fastForward('01:05');
  await expect(page.getByRole('button', { name: 'Unlock' })).toBeVisible({ timeout: 15_000 });
});
