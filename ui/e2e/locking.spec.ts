import {
  createWalletAndOpenHome,
  engineCall,
  engineState,
  expect,
  expectAccessible,
  fundAndWait,
  openApp,
  saveScreens,
  startDevnet,
  test,
  waitForHome,
} from './support';

test('auto-lock after a minute without input closes the open overlay; none while a consolidation runs', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(180_000);
  await page.clock.install();
  await openApp(page, server, devnet);
  await engineCall(page, 'engine.saveAutoLockMinutes', { minutes: 1 });
  await page.reload();
  const wallet = await createWalletAndOpenHome(page);

  await page.getByRole('button', { name: 'Settings' }).click();
  await expect(page.getByRole('dialog', { name: 'Settings' })).toBeVisible();
  await page.clock.fastForward(59_000);
  await expect(page.getByRole('dialog', { name: 'Settings' })).toBeVisible();
  await page.clock.fastForward(2_000);
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible();
  await expect(page.getByRole('dialog')).toHaveCount(0);

  await page.getByLabel('Password').fill(wallet.password);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await waitForHome(page);

  // Many small coins, old enough to merge, then a consolidation in the
  // background: the banner shows and no countdown runs.
  const funded = await fundAndWait(page, devnet, wallet.receiveAddress, { amountTavi: '50000000', count: 2500 });
  await devnet.mine(20);
  // The engine judges age by the node's score of its last status poll.
  await expect
    .poll(async () => Number((await engineState(page)).nodeDaa ?? 0), { timeout: 20_000 })
    .toBeGreaterThanOrEqual(funded.daaScore + 16);
  const run = engineCall(page, 'engine.consolidate', {}).catch(() => []);
  await expect(page.getByText(/^Consolidating · round \d+\/\d+ · \d+ txs?$/)).toBeVisible({ timeout: 30_000 });
  await expectAccessible(page, 'home with the consolidation banner');
  await saveScreens(page, 'home-consolidating');
  expect((await engineState(page)).isConsolidating).toBe(true);
  await page.clock.fastForward(120_000);
  await expect(page.getByRole('status', { name: 'Node connection' })).toBeVisible();
  expect((await engineState(page)).isOpen).toBe(true);

  // Once the run ends the countdown starts afresh.
  await run;
  await expect.poll(async () => (await engineState(page)).isConsolidating, { timeout: 120_000 }).toBe(false);
  await expect(page.getByText(/^Consolidating ·/)).toHaveCount(0);
  await page.clock.fastForward(61_000);
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible();
});

test('a node change locks the wallet, the same node does not; an unreachable node still shows unlock', async ({
  page,
  server,
  devnet,
}) => {
  test.setTimeout(150_000);
  await openApp(page, server, devnet);
  const wallet = await createWalletAndOpenHome(page);
  const port = (url: string) => new URL(url.replace(/^ws/, 'http')).port;

  // The same node: only the auto-lock time changes, the wallet stays open.
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Save settings' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(page.getByRole('status', { name: 'Node connection' })).toHaveText('SYNCED');
  expect((await engineState(page)).isOpen).toBe(true);

  // Another node: locked at once, open again on the new node.
  const other = await startDevnet();
  try {
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('textbox', { name: 'Port', exact: true }).fill(port(other.rpcUrl));
    await page.getByRole('button', { name: 'Save settings' }).click();
    await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible();
    expect((await engineState(page)).nodeSettings.url).toBe(other.rpcUrl);
    await page.getByLabel('Password').fill(wallet.password);
    await page.getByRole('button', { name: 'Unlock' }).click();
    expect(await waitForHome(page)).toBe(wallet.receiveAddress);
  } finally {
    await other.stop();
  }

  // That node is gone now: a restart still offers the unlock screen, and the
  // open wallet shows it is offline.
  await page.reload();
  await expect(page.getByRole('heading', { name: 'WELCOME BACK' })).toBeVisible({ timeout: 30_000 });
  await page.getByLabel('Password').fill(wallet.password);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await expect(page.getByRole('status', { name: 'Node connection' })).toHaveText(/OFFLINE|CONNECTING/, { timeout: 30_000 });
  await expectAccessible(page, 'home with the node unreachable');
  await saveScreens(page, 'home-node-unreachable');
});
